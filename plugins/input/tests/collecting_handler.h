#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kv/IInputHandler.h"
#include "kv/InputEvent.h"

namespace kv::input::test {

// Collects what reaches it; consumes when told to.
struct CollectingHandler : IInputHandler {
    explicit CollectingHandler(char name = '?', std::string* order = nullptr) : name(name), order(order) {}
    int32_t OnInputEvent(const SInputEvent* event) override
    {
        events.push_back(*event);
        if (order)
            order->push_back(name);
        return consume;
    }

    std::vector<SInputEvent> events;
    char name;
    std::string* order;
    int32_t consume = 0;
};

} // namespace kv::input::test

#pragma once
#include <cstdint>

// Interns texts: each distinct text is stored once and its pointer serves as
// its identity. Not reference-counted; Destroy frees the whole table.
struct INameTable {
    virtual void Destroy() = 0;
    virtual const char* Intern(const char* text, int32_t caseSensitive) = 0;
    virtual const char* Find(const char* text, int32_t caseSensitive) = 0;

protected:
    virtual ~INameTable() = default;
};

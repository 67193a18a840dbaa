#pragma once
// CRef<T>: holds one reference to a counted object and releases it when the
// holder goes (scope exit, a member's owner destroyed, Reset, a move onto
// it). Attaching adds no reference: the holder takes over one the caller
// already has, as every creation and every call that hands out an object
// with a reference added gives. Share adds one for an object someone else
// keeps. Holders move and never copy, so a reference changes hands only
// where the code says so.

#include <concepts>
#include <cstddef>

namespace kv {

template <class T>
class CRef {
public:
    CRef() = default;
    CRef(std::nullptr_t) {}
    explicit CRef(T* object) : m_object(object) {}
    CRef(CRef&& other) noexcept : m_object(other.Detach()) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    CRef(CRef<U>&& other) noexcept : m_object(other.Detach())
    {
    }
    CRef& operator=(CRef&& other) noexcept
    {
        Reset(other.Detach());
        return *this;
    }
    CRef(const CRef&) = delete;
    CRef& operator=(const CRef&) = delete;
    ~CRef() { Reset(); }

    // A holder of a reference of its own to an object another holder keeps.
    static CRef Share(T* object)
    {
        if (object)
            object->AddRef();
        return CRef(object);
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Releases what the holder had and takes over object's reference.
    void Reset(T* object = nullptr)
    {
        T* previous = m_object;
        m_object = object;
        if (previous)
            previous->Release();
    }
    // Hands the reference to the caller, who releases it; the holder is
    // left empty.
    [[nodiscard]] T* Detach()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    // Where a call that hands out an object through a pointer argument
    // writes it; what the holder had is released first.
    T** Put()
    {
        Reset();
        return &m_object;
    }

private:
    T* m_object = nullptr;
};

} // namespace kv

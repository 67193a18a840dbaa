#pragma once
// CRef<T>: holds one reference to a counted object and releases it when the
// holder goes (scope exit, a member's owner destroyed, Reset, a move onto
// it). Attaching adds no reference: the holder takes over one the caller
// already has, as every creation and every call that hands out an object
// with a reference added gives. Share adds one for an object someone else
// keeps. Holders move and never copy, so a reference changes hands only
// where the code says so.
//
// CBorrowed<T>: a pointer to a counted object held without a reference,
// where another holder keeps the object alive for as long as the borrower
// lives (the module's services under the objects the module makes, a
// parent under its children, the caller's stream under a reader). It never
// adds nor releases; copying it copies the pointer. The member's comment
// names who keeps the object.

#include <concepts>
#include <cstddef>

namespace kv {

template <class T>
class CRef {
public:
    // An empty holder.
    CRef() = default;
    CRef(std::nullptr_t) {}
    // Takes over the caller's reference to object (null: empty).
    explicit CRef(T* object) : m_object(object) {}
    // Takes over other's reference; other is left empty.
    CRef(CRef&& other) noexcept : m_object(other.Detach()) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    CRef(CRef<U>&& other) noexcept : m_object(other.Detach())
    {
    }
    // Releases what the holder had, then takes over other's reference;
    // other is left empty.
    CRef& operator=(CRef&& other) noexcept
    {
        Reset(other.Detach());
        return *this;
    }
    CRef(const CRef&) = delete;
    CRef& operator=(const CRef&) = delete;
    // Releases the reference held, if any.
    ~CRef() { Reset(); }

    // A holder of a reference of its own to an object another holder keeps.
    static CRef Share(T* object)
    {
        if (object)
            object->AddRef();
        return CRef(object);
    }

    // The object, or null; no reference is added, the holder keeps its own.
    T* Get() const { return m_object; }
    // The object's members; the holder must not be empty.
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    // True while the holder holds an object.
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

template <class T>
class CBorrowed {
public:
    // Empty.
    CBorrowed() = default;
    CBorrowed(std::nullptr_t) {}
    // Points at object and adds no reference.
    CBorrowed(T* object) : m_object(object) {}
    // Points at the object another holder keeps.
    template <class U>
        requires std::convertible_to<U*, T*>
    CBorrowed(const CRef<U>& owner) : m_object(owner.Get())
    {
    }

    // The object, or null.
    T* Get() const { return m_object; }
    operator T*() const { return m_object; }
    // The object's members; the borrower must not be empty.
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    T* m_object = nullptr;
};

} // namespace kv

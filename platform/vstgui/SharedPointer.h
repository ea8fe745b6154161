#pragma once

#include <utility>

namespace VSTGUI {

// Holds one reference to a reference-counted object (remember/forget): copies remember, the
// destructor forgets.
template <typename T>
class SharedPointer
{
public:
    SharedPointer() = default;
    // remember false takes over the caller's reference instead of adding one.
    SharedPointer(T* object, bool remember = true) : object(object)
    {
        if (object != nullptr && remember)
            object->remember();
    }
    SharedPointer(const SharedPointer& other) : SharedPointer(other.object) {}
    SharedPointer(SharedPointer&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    SharedPointer& operator=(SharedPointer other) noexcept
    {
        std::swap(object, other.object);
        return *this;
    }
    ~SharedPointer()
    {
        if (object != nullptr)
            object->forget();
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    operator T*() const { return object; }

private:
    T* object = nullptr;
};

} // namespace VSTGUI

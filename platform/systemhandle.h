#pragma once

#include <cstdint>
#include <utility>

namespace tarvolin {

// Owns a handle of the system (a file descriptor, a Windows HANDLE) and closes it when it goes.
// Both fit in the integer; -1 means none on either system.
class SystemHandle
{
public:
    using Value = std::intptr_t;
    static constexpr Value none = -1;

    SystemHandle() = default;
    SystemHandle(Value value)
        : m_value(value)
    { }
    SystemHandle(SystemHandle &&other) noexcept
        : m_value(std::exchange(other.m_value, none))
    { }
    SystemHandle &operator=(SystemHandle &&other) noexcept
    {
        reset(std::exchange(other.m_value, none));
        return *this;
    }
    SystemHandle(const SystemHandle &) = delete;
    SystemHandle &operator=(const SystemHandle &) = delete;
    ~SystemHandle() { reset(); }

    Value get() const { return m_value; }
    bool valid() const { return m_value != none; }
    // Gives the handle up without closing it.
    Value release() { return std::exchange(m_value, none); }
    // Closes the handle held, if any, and holds value instead.
    void reset(Value value = none);

private:
    Value m_value = none;
};

} // namespace tarvolin

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace tarvolin::test {

// Sets an environment variable, or unsets it, for as long as it lives; then puts back what was.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char *name, std::optional<QByteArray> value)
        : m_name(name)
        , m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~EnvironmentGuard() { set(m_saved); }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value) {
            qputenv(m_name, *value);
        } else {
            qunsetenv(m_name);
        }
    }

    const char *m_name;
    std::optional<QByteArray> m_saved;
};

} // namespace tarvolin::test

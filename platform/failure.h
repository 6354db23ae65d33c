#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace tarvolin {

// How a failed file-system or list operation is classified for the handlers. Nothing shows or
// stores the numbers: callers compare the kinds.
enum class FailureKind : int {
    AlreadyExists = 58,
    DeviceUnavailable = 68,
    Other = 75,
};

// What a failure kept from happening where it was not the step itself that the system refused.
enum class FailureSite : unsigned char {
    Step, // the step itself
    Path, // the folder could not be reached by its path
    Journal, // the journal of the runs could not take the step's row, so the step was not taken
    Record, // the record of unfinished steps could not take the step's entry, so the step was not
            // taken
    StateFolder, // the program's state folder is not the user's alone, so nothing was done
};

struct Failure
{
    FailureKind kind = FailureKind::Other;
    int systemError = 0; // the errno behind it, 0 where there was none
    FailureSite site = FailureSite::Step;
};

FailureKind failureKindFromErrno(int err);
Failure failureFromErrno(int err);

// A value or the failure that kept it from being made.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    { }
    Result(Failure failure)
        : m_value(failure)
    { }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<T>(m_value); }
    const T &value() const & { return std::get<T>(m_value); }
    T &&value() && { return std::get<T>(std::move(m_value)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    Failure failure() const { return std::get<Failure>(m_value); }

private:
    std::variant<T, Failure> m_value;
};

// The outcome of an operation that yields nothing but success or a failure.
class [[nodiscard]] Status
{
public:
    Status() = default;
    Status(Failure failure)
        : m_failure(failure)
    { }

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }
    Failure failure() const { return *m_failure; }

private:
    std::optional<Failure> m_failure;
};

} // namespace tarvolin

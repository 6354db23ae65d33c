#pragma once

#include <QString>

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

// What a failure means to the person who meets it, whatever number the system gives it.
enum class FailureReason : unsigned char {
    Unknown, // only the system's number tells
    NotFound,
    AccessDenied,
    InUse, // another program holds the file
    ReadOnly, // the medium is write-protected
    DiskFull,
    NameTooLong,
    NameNotAllowed,
    NotAFolder,
    IsAFolder,
    TooManyLinks,
    TooDeep, // more folders inside each other than the system holds open
    OtherFileSystem,
    // Refusals of the program's own, where no call of the system failed:
    NotAFile, // a folder, a pipe or a device where a file on a disk is wanted
    Untrusted, // in a folder others may write: a link, or a file another user has or may change
    LeadsThroughALink, // a folder reached only through a link or junction, which may lead anywhere
    OwnerUnknown, // in such a folder, a file on a volume that keeps no owners (Windows: FAT)
    TooManyEntries, // more than the program reads
    Stopped, // given up when asked to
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
    // The system's own number for it: errno on Linux, Win32's error code on Windows. Only the
    // platform layer of that system reads it; others show it.
    int systemError = 0;
    FailureSite site = FailureSite::Step;
    // Where the program refused by a rule of its own, which one; Unknown where the system's
    // number tells.
    FailureReason refusal = FailureReason::Unknown;
};

// What the failure means: the program's own refusal, or the system's number read by the rules
// of the system that gave it.
FailureReason reasonOf(const Failure &failure);
// What the system's number means, by the rules of this system; Unknown where no rule tells.
FailureReason reasonOfSystemError(int systemError);
// The system's own words for its error number, in the user's language where the system has it;
// empty where it has none worth showing.
QString systemErrorText(int systemError);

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

/*
 * Turns the failure texts of an exFAT volume into failures of the running test, where an empty
 * text means success. The file helpers go through path(), so they need a mounted volume. Both the
 * destructor and remount() unmount before they check.
 */
#include "exfatmount.h"

#include "tempdir.h"

namespace tarvolin::test {

ExfatMount::ExfatMount()
{
    if (!m_volume->mounted()) {
        ADD_FAILURE() << "cannot mount an exFAT image: " << m_volume->failure().toStdString();
    }
}

ExfatMount::~ExfatMount()
{
    const QString failure = m_volume->unmount();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    expectClean();
}

QByteArray ExfatMount::path() const
{
    if (!m_volume->mounted()) {
        ADD_FAILURE() << "the exFAT image is not mounted";
        // /dev/null is no directory, so opening anything below it fails; an empty path would lead
        // into the working directory instead.
        return QByteArrayLiteral("/dev/null/");
    }
    return m_volume->mountPoint();
}

void ExfatMount::createFile(const QByteArray &name, const QByteArray &content) const
{
    createFileIn(path(), name, content);
}

std::vector<QByteArray> ExfatMount::entries() const
{
    return entriesOf(path());
}

QByteArray ExfatMount::content(const QByteArray &name) const
{
    return contentOf(path() + name);
}

void ExfatMount::endDaemon()
{
    const QString failure = m_volume->endDaemon();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

bool ExfatMount::remount()
{
    // A failed unmount ends here, before the check and the new mount.
    if (const QString failure = m_volume->unmount(); !failure.isEmpty()) {
        ADD_FAILURE() << failure.toStdString();
        return false;
    }
    // Damage fails the test but does not stop the remount.
    expectClean();
    const QString failure = m_volume->mountAgain();
    EXPECT_TRUE(failure.isEmpty())
        << "cannot mount the exFAT volume again: " << failure.toStdString();
    return failure.isEmpty();
}

void ExfatMount::expectClean()
{
    const QString complaint = m_volume->check();
    EXPECT_TRUE(complaint.isEmpty()) << "the exFAT volume is damaged:\n" << complaint.toStdString();
}

} // namespace tarvolin::test

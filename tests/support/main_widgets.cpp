#include "support/modalanswerer.h"

#include <QApplication>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform (an Xvfb run, say).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    // What the program keeps between runs (its record of unfinished renames, logs) goes to a
    // state folder of the tests' own instead of the user's.
    const QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    testing::InitGoogleTest(&argc, argv);
    tarvolin::test::ModalAnswerer::setFaultReporter(
        [](const std::string &fault) { ADD_FAILURE() << fault; });
    return RUN_ALL_TESTS();
}

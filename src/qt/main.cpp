#include <QApplication>
#include <QDir>
#include <QStringList>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/demo.h"
#include "core/app.h"
#include "qt/accessibility.h"
#include "qt/fonts.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Large blocks (the register, the sheet image) come from the system and
    // go back to it when freed. Left to itself, the allocator raises this
    // bound after the first such block is freed, and the blocks freed later
    // stay with the program: its memory then grew by megabytes from one start
    // to the next.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    ksef::FontConfigurationReader fontConfiguration;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KSeF"));
    fontConfiguration.wait();
    ksef::installFonts();
    ksef::startAccessibility();

    // Inside the program every text is CP1250; the system hands over Unicode.
    // The folders the program opens by itself are kept as the system names
    // them: a user's profile may be named in an alphabet CP1250 lacks.
    ksef::StartEnvironment environment;
    environment.executablePath =
        ksef::fromQString(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    environment.programFolder = ksef::fsPathOf(QCoreApplication::applicationDirPath());
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        environment.arguments.push_back(ksef::fromQString(arguments[i]));
    if (ksef::IsDemoStart(environment))
        ksef::PrepareDemo(environment, ksef::fsPathOf(QDir::tempPath()));

    ksef::MainWindow window(environment);
    window.show();
    return application.exec();
}

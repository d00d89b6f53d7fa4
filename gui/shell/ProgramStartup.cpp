#include "gui/shell/ProgramStartup.h"

#include "config/AtomicFile.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/WidgetHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QPixmap>
#include <QSplashScreen>
#include <QWidget>

#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

namespace dorvane {

std::string scaleFactorText(double factor) {
    // Six significant digits in the shortest form, always with a decimal
    // point: Qt reads the variable in the C locale, whatever the user's is.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(6) << factor;
    return text.str();
}

void publishScaleFactor(const ApplicationSettings& settings) {
    if (settings.scalingFactor > 0.0) {
        qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(scaleFactorText(settings.scalingFactor)));
    }
}

QString findBaseFolder(const QString& programFolder) {
    if (QFileInfo::exists(programFolder + QStringLiteral("/icons"))) {
        return programFolder;
    }
    QDir parent(programFolder);
    if (parent.cdUp() && parent.exists(QStringLiteral("icons"))) {
        return parent.absolutePath();
    }
    return programFolder;
}

void reportStartupFailure(const QString& reason) {
    const QString line = QStringLiteral("Start-up failed: %1\n").arg(reason);
    std::cerr << line.toStdString();
    // Start-up is failing already: a log that cannot be written changes nothing.
    appendToFile("dorvane_log.txt", line.toStdString());
    QMessageBox::critical(nullptr, QStringLiteral("Start-up failed"),
                          QStringLiteral("Dorvane could not start:\n%1").arg(reason));
}

int runProgram(QApplication& application, const ApplicationSettings& settings, const MainWindowFactory& makeWindow) {
    qputenv("DORVANE_BASE_DIR", QCoreApplication::applicationDirPath().toUtf8());
    const QString baseDir = findBaseFolder(QCoreApplication::applicationDirPath());

    std::unique_ptr<QSplashScreen> splash;
    const QPixmap splashImage = pixmapFromFile(baseDir + QStringLiteral("/icons/splash.png"));
    if (!splashImage.isNull()) {
        splash = std::make_unique<QSplashScreen>(splashImage);
        QFont font = splash->font();
        font.setPointSize(10);
        splash->setFont(font);
        splash->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    try {
        window = makeWindow(baseDir, settings);
    } catch (const std::exception& error) {
        if (splash) {
            splash->close();
        }
        reportStartupFailure(QString::fromUtf8(error.what()));
        return 1;
    } catch (...) {
        if (splash) {
            splash->close();
        }
        reportStartupFailure(QStringLiteral("unknown error while building the main window"));
        return 1;
    }

    // Shown before the splash finishes on it: finishing waits until the
    // window is on screen, which would otherwise only time out.
    window->show();
    if (splash) {
        splash->finish(window.get());
    }
    // The project code opens a project named by the first command-line
    // argument here, through a zero-delay timer once the event loop runs.
    if (auto* mainWindow = dynamic_cast<ApplicationGUI*>(window.get()); mainWindow && application.arguments().size() > 1) {
        mainWindow->openProjectLater(application.arguments().at(1));
    }

    const int status = application.exec();
    window.reset();
    return status;
}

}  // namespace dorvane

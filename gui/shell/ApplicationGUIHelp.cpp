/*
 * Shows the help material: the changelog and shortcut list as markdown in a modal dialog, the user
 * guide PDF through the desktop's default program, and the About dialog with version information.
 * Help files are looked up with findHelpFile among the helpFolders built from the program's
 * folder, with the argument 1 for markdown and 2 for the guide. Paths pass between Qt strings and
 * std::filesystem as UTF-8 in both directions, so non-ASCII folder names survive.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/FileReadError.h"
#include "gui/shell/DialogAbout.h"
#include "gui/shell/HelpFiles.h"
#include "gui/shell/WidgetHelpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>

namespace dorvane {

namespace {

namespace fs = std::filesystem;

fs::path programFolder() { return fs::u8path(QCoreApplication::applicationDirPath().toStdString()); }

QString pathText(const fs::path& path) { return QString::fromStdString(path.u8string()); }

}  // namespace

void ApplicationGUI::showChangelog() { showMarkdownDocument(tr("Changelog"), QStringLiteral("changelog.md")); }

void ApplicationGUI::showShortcuts() { showMarkdownDocument(tr("Shortcuts"), QStringLiteral("shortcuts.md")); }

void ApplicationGUI::showMarkdownDocument(const QString& title, const QString& fileName) {
    const fs::path name = fs::u8path(fileName.toStdString());
    const std::optional<fs::path> found = findHelpFile(name, helpFolders(programFolder(), 1));
    // A name found nowhere is reported as the program folder's file, the place
    // where an installation keeps it.
    const QString path = pathText(found.value_or(name.is_absolute() ? name : programFolder() / name));
    std::optional<QString> text;
    // text stays empty when the file was not found or readFileContent threw FileReadError. Both
    // cases lead to the same warning, which names the path.
    try {
        if (found) text = QString::fromUtf8(readFileContent(path));
    } catch (const FileReadError&) {
    }
    if (!text) {
        QMessageBox::warning(this, title, tr("Failed to open %1").arg(path));
        return;
    }

    QDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.setMinimumSize(400, 600);
    // The icon is set only when an icon folder is known.
    if (!m_iconDir.isEmpty()) dialog.setWindowIcon(iconFromFile(m_iconDir + QStringLiteral("/app.ico")));
    // The layout, browser and button are children of the stack-allocated dialog, so they are
    // destroyed with it when the method returns.
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    browser->setMarkdown(*text);
    layout->addWidget(browser);
    auto* close = new QPushButton(tr("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close);
    dialog.exec();
}

void ApplicationGUI::openDocumentation() {
    const fs::path guide = fs::path("Documentations") / "User_guide.pdf";
    const std::optional<fs::path> found = findHelpFile(guide, helpFolders(programFolder(), 2));
    if (!found) {
        QMessageBox::warning(this, tr("Documentation"), tr("Unable to locate Documentations/User_guide.pdf."));
        return;
    }
    // Made absolute so the file URL is complete even when the file was found by a relative path.
    const QString path = pathText(fs::absolute(*found));
    // The desktop refuses only when it has no program for documents at all;
    // the guide itself was found, so the user is told where to open it from.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QMessageBox::warning(this, tr("Documentation"),
                             tr("No PDF viewer is set up on this computer to show the user guide.\n"
                                "The guide is the file:\n%1")
                                 .arg(path));
    }
}

void ApplicationGUI::showAbout() {
    QDialog dialog(this);
    DialogAbout form;
    form.setupUi(&dialog);
    // versionInfo yields a version and date, shown as "version (date)".
    const auto [version, date] = versionInfo();
    form.label_3->setText(QStringLiteral("%1 (%2)").arg(version, date));
    if (!m_iconDir.isEmpty()) dialog.setWindowIcon(iconFromFile(m_iconDir + QStringLiteral("/app.ico")));
    dialog.exec();
}

}  // namespace dorvane

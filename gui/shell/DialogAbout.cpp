/*
 * Builds the About form on a caller's QDialog: a rich-text label on top, then a row of two labels
 * centered between expanding spacers, a sunken rule, and a centered OK button at the bottom. Every
 * widget is parented to the dialog, which deletes them, and each nested layout is owned by the
 * layout it is added to. setupUi must run first, because retranslateUi writes through the label
 * pointers that setupUi creates.
 */
#include "gui/shell/DialogAbout.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Each call returns a fresh 10-point font, so every widget styled with it gets its own copy.
QFont formFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

// The object name lets connectSlotsByName match slots to this label.
QLabel* makeLabel(QDialog* dialog, const char* name) {
    auto* label = new QLabel(dialog);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(formFont());
    return label;
}

}  // namespace

void DialogAbout::setupUi(QDialog* dialog) {
    // A name the caller set is kept; only an unnamed dialog gets this default.
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("DialogAbout"));
    dialog->resize(407, 247);
    dialog->setMinimumSize(0, 0);

    // Passing the dialog installs this layout as its top-level one.
    verticalLayout_3 = new QVBoxLayout(dialog);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    label = makeLabel(dialog, "label");
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    verticalLayout_3->addWidget(label);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Spacers on both sides keep the two version labels together in the middle of the row.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label_2 = makeLabel(dialog, "label_2");
    verticalLayout->addWidget(label_2);
    horizontalLayout->addLayout(verticalLayout);
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    label_3 = makeLabel(dialog, "label_3");
    verticalLayout_2->addWidget(label_3);
    horizontalLayout->addLayout(verticalLayout_2);
    horizontalLayout_2->addLayout(horizontalLayout);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_3->addLayout(horizontalLayout_2);

    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFont(formFont());
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_3->addWidget(line);
    // This spacer takes any extra height, so the OK button stays at the bottom.
    verticalLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setFont(formFont());
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    buttonBox->setCenterButtons(true);
    verticalLayout_3->addWidget(buttonBox);

    // Runs after every label exists, since it dereferences them.
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

// Calling it again, as on a language change, also resets label_3 to its fixed text, so any version
// the window wrote there must be written again.
void DialogAbout::retranslateUi(QDialog* dialog) {
    dialog->setWindowTitle(QCoreApplication::translate("DialogAbout", "About Dorvane"));
    label->setText(QCoreApplication::translate(
        "DialogAbout",
        "<p align=\"center\"><b>About This Application</b></p>"
        "<p align=\"center\">Developed by <i>the Dorvane developers</i>.</p>"
        "<p align=\"center\">For inquiries or support, please contact:</p>"
        "<p align=\"center\"><a href=\"mailto:support@dorvane.example\"><span style=\"text-decoration: underline; "
        "color:#a94dc1;\">support@dorvane.example</span></a></p>"
        "<p align=\"center\"><a href=\"mailto:developers@dorvane.example\"><span style=\"text-decoration: underline; "
        "color:#a94dc1;\">developers@dorvane.example</span></a></p>"));
    label_2->setText(QCoreApplication::translate("DialogAbout", "Dorvane version: "));
    label_3->setText(QCoreApplication::translate("DialogAbout", "0.0.0 (2022/10/01)"));
}

}  // namespace dorvane

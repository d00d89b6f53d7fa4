#pragma once

class QDialog;
class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace dorvane {

// The About dialog's form: the about text, the running version and an OK
// button. The window fills in label_3 with the version when it opens the dialog.
class DialogAbout {
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label_3 = nullptr;
    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

}  // namespace dorvane

#include "ui/TForm2.h"

#include "ui/AppIcon.h"
#include "ui_TForm2.h"

namespace kelvora::ui {

TForm2::TForm2(QWidget *parent) : QDialog(parent), ui(new Ui::TForm2) {
    ui->setupUi(this);
    // A fixed dialog with a title but no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(427, 160);
    ui->Image1->setPixmap(programIcon().pixmap(52, 48));
}

void TForm2::setFolderText(const QString &text) {
    ui->lblFolders->setText(QStringLiteral("Files: ") + text);
    ui->lblFolders->setToolTip(text);
}

TForm2::~TForm2() {
    delete ui;
}

} // namespace kelvora::ui

#pragma once
#include <QDialog>

namespace Ui {
class TForm2;
}

namespace kelvora::ui {

/// The About box.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // Names the folders the program uses (e.g. "portable folder /opt/kelvora").
    void setFolderText(const QString &text);

private:
    Ui::TForm2 *ui;
};

} // namespace kelvora::ui

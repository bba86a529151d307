#pragma once
#include "chart/ImageCommands.h"

#include <QObject>

#include <functional>

class QAbstractButton;

namespace kelvora::ui {

/// The changing hints of the toolbar's save, print and copy buttons (btnSaveMouseMove,
/// btnPrintMouseMove, btnCopyMouseMove): the text follows the active page, and a disabled
/// button shows none.
class ImageButtonHints : public QObject {
    Q_OBJECT
public:
    ImageButtonHints(QAbstractButton *save, QAbstractButton *print, QAbstractButton *copy,
                     std::function<chart::ActivePage()> activePage, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_save;
    QAbstractButton *m_print;
    QAbstractButton *m_copy;
    std::function<chart::ActivePage()> m_activePage;
};

} // namespace kelvora::ui

#pragma once
#include <QObject>

class QWidget;

namespace kelvora::uikit {

/// Keeps the content of a settings page at a readable width: beyond `maxWidth` the page's
/// layout gets equal side margins instead of stretching its fields and buttons across a
/// maximised window. Owned by the page.
class ContentWidthCap : public QObject {
    Q_OBJECT
public:
    ContentWidthCap(QWidget *page, int maxWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_page;
    int m_maxWidth;
    int m_side; // the layout's own side margin
};

} // namespace kelvora::uikit

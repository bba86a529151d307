#pragma once
#include <QWidget>

class QWebEngineView;
class QVBoxLayout;

namespace kelvora::highchart {

class PageGenerator;
class PageWorker;

/// The Highchart tab: an embedded browser (WebBrowser1) that shows the generated page. Showing
/// the tab asks for a new page and opens it when the run is done; while the tab is the active
/// page, every run after a reading or a lost signal reopens it. The browser is created the
/// first time a page is shown on a visible tab, so a run without a window never starts the
/// browser engine.
class HighChartTab : public QWidget {
    Q_OBJECT
public:
    HighChartTab(PageGenerator &generator, PageWorker &worker, QWidget *parent = nullptr);

    // The tab became the active page (or stopped being it).
    void setActivePage(bool active) { m_active = active; }
    bool activePage() const { return m_active; }
    void TabSheet9Show();
    // A page run has finished (queued from the worker's thread).
    void pageFinished(unsigned origins, bool failed);
    // Puts an HTML text into the browser without a file.
    void showHtmlText(const QString &html);

    QWebEngineView *browser(); // created on first use

Q_SIGNALS:
    void pageShown(const QString &path); // the page file was opened (empty: the no-data text)

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openPage(bool noDataWhenMissing);

    PageGenerator &m_generator;
    PageWorker &m_worker;
    QVBoxLayout *m_layout;
    QWebEngineView *m_browser = nullptr;
    bool m_active = false;
    bool m_openWhenShown = false; // a run finished while the tab could not show it
};

} // namespace kelvora::highchart

#include "highchart/widgets/HighChartTab.h"

#include "highchart/HighChartRules.h"
#include "highchart/PageGenerator.h"
#include "highchart/PageWorker.h"

#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace kelvora::highchart {

HighChartTab::HighChartTab(PageGenerator &generator, PageWorker &worker, QWidget *parent)
    : QWidget(parent), m_generator(generator), m_worker(worker), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&worker, &PageWorker::pageFinished, this, &HighChartTab::pageFinished,
            Qt::QueuedConnection);
}

QWebEngineView *HighChartTab::browser() {
    if (!m_browser) {
        m_browser = new QWebEngineView(this);
        m_browser->setObjectName(QStringLiteral("WebBrowser1"));
        m_layout->addWidget(m_browser);
    }
    return m_browser;
}

void HighChartTab::TabSheet9Show() {
    m_worker.request(PageWorker::TabShown);
}

void HighChartTab::pageFinished(unsigned origins, bool failed) {
    // A failed run leaves the browser as it was, except that a reading still reopens the page
    // that is there.
    if (failed && origins != PageWorker::AfterReading)
        return;
    if (origins & PageWorker::TabShown)
        openPage(true);
    else if (m_active && (origins & PageWorker::Watchdog))
        openPage(true);
    else if (m_active)
        openPage(false);
}

void HighChartTab::openPage(bool noDataWhenMissing) {
    // Nothing to show without a window (a run without a display never starts the browser);
    // a tab that is shown later opens what is there then.
    if (!isVisible()) {
        m_openWhenShown = true;
        return;
    }
    m_openWhenShown = false;
    const QString path = m_generator.pagePath();
    if (QFileInfo(path).isFile()) {
        browser()->load(QUrl::fromLocalFile(path));
        Q_EMIT pageShown(path);
    } else if (noDataWhenMissing) {
        showHtmlText(noPageHtml());
        Q_EMIT pageShown(QString());
    }
}

void HighChartTab::showHtmlText(const QString &html) {
    // setHtml replaces the document once the engine is ready; no file is needed.
    browser()->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

} // namespace kelvora::highchart

namespace kelvora::highchart {

void HighChartTab::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_openWhenShown && m_active)
        openPage(true);
}

} // namespace kelvora::highchart

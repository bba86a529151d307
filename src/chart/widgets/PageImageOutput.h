#pragma once
#include "chart/ImageCommands.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QWidget;

namespace kelvora::core {
struct SharedState;
}

namespace kelvora::chart {

class ChartPage;

/// Pictures of the two chart pages as the user sees them, saved, printed or copied to the
/// clipboard (the toolbar's and the File and Edit menus' image commands). A picture is the
/// page's panel (`Panel7` of the live chart, or the highchart page's panel) with a few texts
/// painted over it; the live chart's plot edges place them on both pages. GUI thread only.
class PageImageOutput : public QObject {
    Q_OBJECT
public:
    enum class Command { Save, Print, Copy, PrintSetup };
    // Asks for the file to save into, starting in `folder`; empty: cancelled.
    using FileNamePrompt = std::function<QString(QWidget *parent, const QString &folder)>;
    // Shows the print dialog for `printer`; false: cancelled.
    using PrintDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;
    // The printer a print job goes to (the default printer unless set).
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

    PageImageOutput(ChartPage &chartPage, core::SharedState &shared, QString webFolder,
                    QObject *parent = nullptr);
    ~PageImageOutput() override;

    // The highchart page's panel and its "copied" note; until set, highchart commands do
    // nothing.
    void setHighchartPanel(QWidget *panel, QLabel *copiedNote);
    void setFileNamePrompt(FileNamePrompt prompt) { m_askFileName = std::move(prompt); }
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }
    void setPrinterFactory(PrinterFactory factory) { m_newPrinter = std::move(factory); }

    // The page's picture with the texts that `command` paints on it; null without a panel.
    QImage capture(ImagePage page, Command command);

    void save(ImagePage page);
    void print(ImagePage page);
    void printSetup(ImagePage page);
    void copy(ImagePage page);
    // Shows the page's "copied to clipboard" note centred over its panel, 100 pixels down.
    void showCopiedNote(ImagePage page);

    // Writes `image` in the format of the name's extension (jpg at quality 100, png, bmp);
    // another extension writes nothing. A PNG or BMP failure is reported, a JPEG one is not.
    void writeImage(const QImage &image, const QString &fileName);
    // Prints `image` scaled by printer dots per screen pixel at the top left of the page.
    void printImage(const QImage &image, QPrinter &printer);

Q_SIGNALS:
    void generalError(const QString &text);
    // A "copied" note was shown (the window starts tmrHint, which hides it).
    void copiedNoteShown();

private:
    QWidget *panelOf(ImagePage page) const;
    void paintOverlays(QImage &image, ImagePage page, Command command) const;

    ChartPage &m_chartPage;
    core::SharedState &m_shared;
    QString m_webFolder;
    QPointer<QWidget> m_highchartPanel;
    QPointer<QLabel> m_highchartNote;
    FileNamePrompt m_askFileName;
    PrintDialog m_printDialog;
    PrinterFactory m_newPrinter;
};

} // namespace kelvora::chart

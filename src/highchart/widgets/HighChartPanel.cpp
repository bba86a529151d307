/*
 * Binds the HighChart controls to the Settings and reacts to them. The option enables or disables
 * the group, and the period is coloured against the days of data available and given its word. A
 * page name equal to the template's is refused, the tick interval text is adjusted on leaving the
 * field, and the Template button writes the Built-in template through the generator. The default
 * dialogs are message boxes. The constructor runs the enable and period updates once, so the form
 * matches the stored Settings.
 */
#include "highchart/widgets/HighChartPanel.h"

#include "core/Settings.h"
#include "highchart/HighChartRules.h"
#include "highchart/PageGenerator.h"
#include "ui_HighChartPanel.h"
#include "uikit/SettingsBinding.h"

#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace kelvora::highchart {

using core::Key;

HighChartPanel::HighChartPanel(core::Settings &settings, PageGenerator &generator, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_generator(generator), m_ui(new Ui::HighChartPanel) {
    m_ui->setupUi(this);
    m_dialogs.inform = [](QWidget *owner, const QString &text) {
        QMessageBox::information(owner, QStringLiteral("Kelvora"), text);
    };
    m_dialogs.confirm = [](QWidget *owner, const QString &text) {
        return QMessageBox::question(owner, QStringLiteral("Kelvora"), text,
                                     QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
    };

    // The typed text reaches the page as written: no case-changing completion, no new items.
    m_ui->cbTickInterval->completer()->setCaseSensitivity(Qt::CaseSensitive);
    m_ui->cbTickInterval->setInsertPolicy(QComboBox::NoInsert);

    uikit::bindCheck(m_ui->cbHighChart, settings, Key::cbHighChart);
    uikit::bindSpin(m_ui->spHighChartDays, settings, Key::spHighChartDays);
    uikit::bindText(m_ui->edHighChartName, settings, Key::edHighChartName);
    uikit::bindComboText(m_ui->cbTickInterval, settings, Key::cbTickInterval);

    // Reacting to the Settings rather than to the widgets means a change made anywhere, not only
    // in this form, updates the panel.
    settings.onChange(Key::cbHighChart, this, [this] { cbHighChartClick(); });
    settings.onChange(Key::spHighChartDays, this, [this] { spHighChartDaysChange(); });
    connect(m_ui->spHighChartDays, &QSpinBox::editingFinished, this,
            &HighChartPanel::spHighChartDaysExit);
    connect(m_ui->edHighChartName, &QLineEdit::editingFinished, this,
            &HighChartPanel::edHighChartNameExit);
    connect(m_ui->cbTickInterval->lineEdit(), &QLineEdit::editingFinished, this,
            &HighChartPanel::cbTickIntervalExit);
    connect(m_ui->btnTemplate, &QPushButton::clicked, this, &HighChartPanel::btnTemplateClick);

    // Taken before spHighChartDaysChange, so the first colouring compares the period with the
    // generator's current count.
    m_daysAvailable = generator.DaysAvailable();
    cbHighChartClick();
    spHighChartDaysChange();
}

HighChartPanel::~HighChartPanel() {
    delete m_ui;
}

void HighChartPanel::cbHighChartClick() {
    const bool on = m_settings.cbHighChart();
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ui->Label62, m_ui->spHighChartDays, m_ui->Label63,
                                          m_ui->Label64, m_ui->edHighChartName, m_ui->Label66,
                                          m_ui->btnTemplate, m_ui->Label95, m_ui->cbTickInterval})
        w->setEnabled(on);
}

void HighChartPanel::spHighChartDaysChange() {
    QSpinBox *spin = m_ui->spHighChartDays;
    // While the box is empty during typing there is no value to judge, so colour and label wait;
    // spHighChartDaysExit puts back the minimum if it stays empty.
    if (spin->cleanText().isEmpty())
        return;
    const int period = spin->value();
    // Red marks a period that periodExceedsData finds longer than the data held; black otherwise.
    spin->setStyleSheet(periodExceedsData(period, m_daysAvailable)
                            ? QStringLiteral("QSpinBox { color: red; }")
                            : QStringLiteral("QSpinBox { color: black; }"));
    m_ui->Label63->setText(periodWord(period));
}

void HighChartPanel::spHighChartDaysExit() {
    QSpinBox *spin = m_ui->spHighChartDays;
    if (spin->cleanText().isEmpty())
        spin->setValue(spin->minimum());
}

void HighChartPanel::edHighChartNameExit() {
    if (!isTemplateName(m_ui->edHighChartName->text()))
        return;
    m_dialogs.inform(this, templateNameRefusal());
    m_ui->edHighChartName->clear();
    // Both the field and the stored setting are emptied, then the settings page is asked for so
    // the user sees the cleared name.
    m_settings.set(Key::edHighChartName, QString());
    Q_EMIT settingsPageWanted();
}

void HighChartPanel::cbTickIntervalExit() {
    const QString text = m_ui->cbTickInterval->currentText();
    const QString kept = tickIntervalOnExit(text);
    // The Settings are written only when tickIntervalOnExit altered the text.
    if (kept != text)
        m_settings.set(Key::cbTickInterval, kept);
}

void HighChartPanel::btnTemplateClick() {
    // An existing User template is overwritten only after a Yes; with no file the write goes ahead
    // without asking. The question is centred on the dialog parent when one was set, otherwise on
    // this panel's window.
    if (QFileInfo::exists(m_generator.templatePath()) &&
        !m_dialogs.confirm(m_dialogParent ? m_dialogParent : window(), templateOverwriteQuestion()))
        return;
    QString error;
    if (!m_generator.writeBuiltInTemplate(&error))
        m_dialogs.inform(
            this, QStringLiteral("Unable to write %1: %2").arg(m_generator.templatePath(), error));
}

void HighChartPanel::showDaysAvailable(qint64 days, const QString &caption) {
    m_daysAvailable = days;
    m_ui->Label66->setText(caption);
    // Reapplies colour and label against the new count.
    spHighChartDaysChange();
}

} // namespace kelvora::highchart

#pragma once
#include <QByteArray>

namespace kelvora::highchart {

/// The file name of the User template in the Web folder; a page may not take this name.
inline constexpr char TemplateFileName[] = "highchart-template.htm";

/// What the tokens of a template are replaced by, already in the page's encoding (UTF-8).
struct PageValues {
    QByteArray title;        // %%TITLE%%
    QByteArray verticalGrid; // %%VGRID%%
    QByteArray tickInterval; // %%TICKINTERVAL%%
    QByteArray noData;       // %%NODATA%%
    QByteArray days;         // %%DAYS%%
    QByteArray rssi;         // %%RSSI%%
    QByteArray time;         // %%TIME%%
    QByteArray leftAxis;     // %%LEFTAXIS%%
    QByteArray rightAxis;    // %%RIGHTAXIS%%
    QByteArray rightMin;     // %%RIGHTMIN%%
    QByteArray rightMax;     // %%RIGHTMAX%%
    QByteArray leftData;     // %%LEFTDATA%%
    QByteArray rightData;    // %%RIGHTDATA%%
};

/// Our own template: draws the two series with the shipped Highstock. Lines end in CR LF.
QByteArray builtInTemplate();

/// Fills a template: every line (ended by CR LF, LF or CR) becomes one output line ended by
/// CR LF. A line holding "%%" has its tokens replaced one token after the other, in a fixed
/// order, so a value that holds a later token is filled in too; other lines are copied as
/// they are. Tokens match case-sensitively.
QByteArray fillTemplate(const QByteArray &templateText, const PageValues &values);

} // namespace kelvora::highchart

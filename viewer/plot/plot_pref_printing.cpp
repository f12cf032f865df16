#include "viewer/plot/plot_pref_pages.h"

#include "viewer/plot/draw_window.h"
#include "viewer/plot/plot_commands.h"
#include "viewer/plot/plot_pref_sheet.h"

#include "ui_plot_pref_printing.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// A sheet of paper in outline, upright or on its side, with a few lines of text on it.
QPixmap PageIcon(bool portrait)
{
    constexpr int Size = 32;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QRect sheet = portrait ? QRect(8, 2, 16, 27) : QRect(2, 8, 27, 16);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    for (int y = sheet.top() + 4; y < sheet.bottom() - 2; y += 4)
        painter.drawLine(sheet.left() + 3, y, sheet.right() - 3, y);
    return pixmap;
}

} // namespace

TDlgPrintPreferences::TDlgPrintPreferences(PlotPrefSheet &sheet, TDrawWindow &owner)
    : TDlgPreferences(sheet, plotpref::PrintingPage, owner)
    , ui_(std::make_unique<Ui::PlotPrefPrinting>())
{
    ui_->setupUi(this);
    ui_->id2540->setPixmap(PageIcon(true));
    ui_->id2541->setPixmap(PageIcon(false));
    connect(ui_->id2649, &QPushButton::clicked, this, &TDlgPrintPreferences::CmPrint);
}

TDlgPrintPreferences::~TDlgPrintPreferences() = default;

void TDlgPrintPreferences::SetupWindow()
{
    ShowChoice(plotpref::Portrait);
}

void TDlgPrintPreferences::SaveValues()
{
    SaveChoice(plotpref::Portrait);
}

void TDlgPrintPreferences::CmPrint()
{
    // Posted after the settings messages of the apply, so the plot prints what was just set.
    sheet_.ApplyPages();
    owner_.PostCommand(plotcmd::Print);
}

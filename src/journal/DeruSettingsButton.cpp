/*
 * Adds a settings button to a journal page's bar and, on a click, takes the page through the steps
 * the category dialog needs. The active control is posted, unsaved lines are confirmed and
 * committed, and the data sets are detached. Then the dialog is shown, the page is refreshed and
 * its first column reopened. A refusal at any step stops before the dialog opens.
 */
#include "journal/DeruSettingsButton.h"

#include <QBoxLayout>

#include "controls/FrameBtn.h"
#include "dialogs/FormHimokuSettei.h"
#include "engine/BookData.h"
#include "engine/MeisaiClientDataSet.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/FrameDeru.h"

#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

void InstallDeruSettingsButton(TFrameDeru *page, QBoxLayout *bar)
{
    auto *button = new TFrameBtn(page);
    button->setObjectName(u"FrBtnSettei"_s);
    button->setText(u"設定"_s);
    button->setMinimumSize(QSize(64, 26));
    bar->addWidget(button);
    QObject::connect(button, &QAbstractButton::clicked, page, [page] { OpenDeruCategorySettings(page); });
}

void OpenDeruCategorySettings(TFrameDeru *page)
{
    TBookData *data = page->m_context.book.data;
    // Without an open book nothing happens.
    if (!data || !data->DataOpen)
        return;
    if (!page->PostActiveControl())
        return;
    // The question is asked only when the lines data set is active with pending changes; any
    // answer but Yes leaves the page as it was.
    if (TMeisaiClientDataSet *m = data->MeisaiClt; m && m->isActive() && m->changeCount() > 0
        && MessageDlg(u"編集中のデータを保存していいですか？"_s, MsgDlgType::Information, mbYes | mbNo) != mrYes)
        return;
    if (!page->CommitPage())
        return;
    // The dialog may rename, hide or reorder what the page shows: the page lets
    // go of its lines and takes everything afresh afterwards.
    page->DetachDataSets();
    OpenHimokuSettei(page->m_context.book, page, numberOf(page->FrameKind));
    // The receipt counterpart code is set to -1 before the refresh reads the page again.
    page->Options.ReceiptAiteCode = -1;
    page->RefreshPage();
    // The first column opens without taking the focus; with an empty column list no column opens.
    if (!page->ColumnList.isEmpty())
        page->Choice->TolBtn1Click(page->ColumnList.first(), false);
}

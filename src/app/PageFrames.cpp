#include "app/PageFrames.h"

#include "annual/FrameNenSyusi.h"
#include "app/FormCalclater.h"
#include "app/FormMemoRandum.h"
#include "app/MainForm.h"
#include "books/FormFirstUse.h"
#include "books/FrameDataKanri.h"
#include "budget/FrameYosan.h"
#include "chart/FrameChart.h"
#include "diary/FrameMemoList.h"
#include "extraction/FrameTyuSyutu.h"
#include "figures/NenSyukeiData.h"
#include "journal/FormAutoRegister.h"
#include "journal/FrameDeru.h"
#include "journal/FrameIri.h"
#include "journal/FrameKouza.h"
#include "passbook/FrameKouzaSyukei.h"
#include "reserve/FrameReserve.h"

namespace {

template <class T> void registerPage(TPageNo pageNo)
{
    if (!TMainForm::HasPageFrame(pageNo))
        TMainForm::RegisterPageFrame<T>(pageNo);
}

// The 集計 and グラフ pages are handed the same switches and filters, so a
// mode set on one page is the mode of the other.
template <class T> void registerNenSyukeiPage(TPageNo pageNo)
{
    if (!TMainForm::HasPageFrame(pageNo))
        TMainForm::RegisterPageFrame(pageNo, QString::fromLatin1(T::staticMetaObject.className()),
                                     [](const TPageContext &context, QWidget *parent) {
                                         return new T(context, &SharedNenSyukeiSwitches(), parent);
                                     });
}

} // namespace

TNenSyukeiSwitches &SharedNenSyukeiSwitches()
{
    static TNenSyukeiSwitches shared;
    return shared;
}

void RegisterStandardPages()
{
    registerPage<TFrameIri>(TPageNo::Iri);
    registerPage<TFrameDeru>(TPageNo::Deru);
    registerPage<TFrameKouza>(TPageNo::Kouza);
    registerPage<TFrameYosan>(TPageNo::Yosan);
    registerPage<TFrameMemoList>(TPageNo::Nikki);
    registerPage<TFrameTyuSyutu>(TPageNo::Tyusyutu);
    registerPage<TFrameKouzaSyukei>(TPageNo::Tutyo);
    registerPage<TFrameDataKanri>(TPageNo::Kanri);
    registerNenSyukeiPage<TFrameNenSyusi>(TPageNo::Syukei);
    registerNenSyukeiPage<TFrameChart>(TPageNo::Chart);
    registerPage<TFrameReserve>(TPageNo::Reserve);
}

TMainForm::Parts StandardWindowParts(const TBook &book)
{
    TMainForm::Parts parts;
    parts.offerDueReservations = [book](QWidget *owner) { ::OfferDueReservations(book, owner); };
    parts.rescueFrame = [](const TPageContext &context, QWidget *parent) {
        return TFrameDataKanri::CreateRescueFrame(context, parent);
    };
    parts.showRescueReason = [](QWidget *frame, TMainForm::RescueReason reason) {
        if (auto *kanri = qobject_cast<TFrameDataKanri *>(frame))
            kanri->SetRescueMode(true, reason == TMainForm::RescueReason::NoBook
                                           ? TFrameDataKanri::RescueReason::NoBook
                                           : TFrameDataKanri::RescueReason::Failure);
    };
    parts.makeCalculator = [book](QWidget *owner) { return new TFormCalclater(book, owner); };
    parts.unbindCalculator = [](QWidget *calculator) {
        if (auto *calc = qobject_cast<TFormCalclater *>(calculator))
            calc->SetTargetField(nullptr);
    };
    parts.makeNotepad = [book](QWidget *owner) { return new TFormMemoRandum(book, owner); };
    parts.showFirstUseNote = [reg = book.reg](QWidget *owner) {
        if (reg)
            ::ShowFirstUseNote(*reg, owner);
    };
    return parts;
}

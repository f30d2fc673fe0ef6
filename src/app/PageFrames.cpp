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
#include "engine/MyRegistryIniFile.h"
#include "extraction/FrameTyuSyutu.h"
#include "figures/NenSyukeiData.h"
#include "journal/FormAutoRegister.h"
#include "journal/FrameDeru.h"
#include "journal/FrameIri.h"
#include "journal/FrameKouza.h"
#include "passbook/FrameKouzaSyukei.h"
#include "reserve/FrameReserve.h"

namespace {

template <class T> TMainForm::PageClass nenSyukeiPage(const std::shared_ptr<TNenSyukeiSwitches> &switches)
{
    return {QString::fromLatin1(T::staticMetaObject.className()),
            [switches](const TPageContext &context, QWidget *parent) { return new T(context, switches.get(), parent); }};
}

} // namespace

QMap<TPageNo, TMainForm::PageClass> StandardPageClasses()
{
    QMap<TPageNo, TMainForm::PageClass> pages;
    pages[TPageNo::Iri] = TMainForm::PageClassOf<TFrameIri>();
    pages[TPageNo::Deru] = TMainForm::PageClassOf<TFrameDeru>();
    pages[TPageNo::Kouza] = TMainForm::PageClassOf<TFrameKouza>();
    pages[TPageNo::Yosan] = TMainForm::PageClassOf<TFrameYosan>();
    pages[TPageNo::Nikki] = TMainForm::PageClassOf<TFrameMemoList>();
    pages[TPageNo::Tyusyutu] = TMainForm::PageClassOf<TFrameTyuSyutu>();
    pages[TPageNo::Tutyo] = TMainForm::PageClassOf<TFrameKouzaSyukei>();
    pages[TPageNo::Kanri] = TMainForm::PageClassOf<TFrameDataKanri>();
    // The 集計 and グラフ pages are handed the same switches and filters, so a
    // mode set on one page is the mode of the other in the same window. The
    // switches are the window's: its two factories hold them while it lives.
    const auto switches = std::make_shared<TNenSyukeiSwitches>();
    pages[TPageNo::Syukei] = nenSyukeiPage<TFrameNenSyusi>(switches);
    pages[TPageNo::Chart] = nenSyukeiPage<TFrameChart>(switches);
    pages[TPageNo::Reserve] = TMainForm::PageClassOf<TFrameReserve>();
    return pages;
}

TMainForm::Parts StandardWindowParts(const TBook &book)
{
    TMainForm::Parts parts;
    parts.pages = StandardPageClasses();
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
        // Settings there but unreadable are a user's who has seen the note.
        if (reg && reg->loadError().isEmpty())
            ::ShowFirstUseNote(*reg, owner);
    };
    return parts;
}

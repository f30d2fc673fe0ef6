#include "app/PageFrames.h"

#include "annual/FrameNenSyusi.h"
#include "app/FormCalclater.h"
#include "app/FormMemoRandum.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "books/FormFirstUse.h"
#include "books/FrameDataKanri.h"
#include "budget/FrameYosan.h"
#include "chart/FrameChart.h"
#include "diary/FrameMemoList.h"
#include "engine/BookData.h"
#include "engine/BookOpener.h"
#include "engine/MyRegistryIniFile.h"
#include "extraction/FrameTyuSyutu.h"
#include "figures/NenSyukeiData.h"
#include "imexport/ImportVer1Data.h"
#include "journal/FormAutoRegister.h"
#include "journal/FrameDeru.h"
#include "journal/FrameIri.h"
#include "journal/FrameKouza.h"
#include "passbook/FrameKouzaSyukei.h"
#include "reserve/FrameReserve.h"
#include "session/DatMod.h"

namespace {

template <class T> TMainForm::PageClass nenSyukeiPage(const std::shared_ptr<TNenSyukeiSwitches> &switches)
{
    return {QString::fromLatin1(T::staticMetaObject.className()),
            [switches](const TPageContext &context, QWidget *parent) { return new T(context, switches.get(), parent); }};
}

} // namespace

QMap<TPageNo, TMainForm::PageClass> StandardPageClasses(TBookOpener &books)
{
    QMap<TPageNo, TMainForm::PageClass> pages;
    pages[TPageNo::Iri] = TMainForm::PageClassOf<TFrameIri>();
    pages[TPageNo::Deru] = TMainForm::PageClassOf<TFrameDeru>();
    pages[TPageNo::Kouza] = TMainForm::PageClassOf<TFrameKouza>();
    pages[TPageNo::Yosan] = TMainForm::PageClassOf<TFrameYosan>();
    pages[TPageNo::Nikki] = TMainForm::PageClassOf<TFrameMemoList>();
    pages[TPageNo::Tyusyutu] = TMainForm::PageClassOf<TFrameTyuSyutu>();
    pages[TPageNo::Tutyo] = TMainForm::PageClassOf<TFrameKouzaSyukei>();
    // The one page that opens, closes, backs up and restores books.
    pages[TPageNo::Kanri] = {QString::fromLatin1(TFrameDataKanri::staticMetaObject.className()),
                             [&books](const TPageContext &context, QWidget *parent) {
                                 return new TFrameDataKanri(context, books, parent);
                             }};
    // The 集計 and グラフ pages are handed the same switches and filters, so a
    // mode set on one page is the mode of the other in the same window. The
    // switches are the window's: its two factories hold them while it lives.
    const auto switches = std::make_shared<TNenSyukeiSwitches>();
    pages[TPageNo::Syukei] = nenSyukeiPage<TFrameNenSyusi>(switches);
    pages[TPageNo::Chart] = nenSyukeiPage<TFrameChart>(switches);
    pages[TPageNo::Reserve] = TMainForm::PageClassOf<TFrameReserve>();
    return pages;
}

TMainForm::Parts StandardWindowParts(TBookOpener &books)
{
    const TBook book = books.bookData().book();
    TMainForm::Parts parts;
    parts.pages = StandardPageClasses(books);
    parts.offerDueReservations = [book](QWidget *owner) { ::OfferDueReservations(book, owner); };
    // The start-up decides what opens, with the program's first-book wizard
    // (which reads the first version's data through the book management's
    // conversion) and chooser.
    parts.openBook = [importVer1 = Ver1ImportOn(book, &books)](TDatMod &session) {
        return OpenBookAtStart(session, ProgramBookSteps(importVer1));
    };
    parts.rescueFrame = [&books](const TPageContext &context, QWidget *parent) {
        return TFrameDataKanri::CreateRescueFrame(context, books, parent);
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

#include "app/PageFrames.h"

#include "journal/FormAutoRegister.h"
#include "app/FormCalclater.h"
#include "app/FormMemoRandum.h"
#include "journal/FrameDeru.h"
#include "journal/FrameIri.h"
#include "journal/FrameKouza.h"
#include "diary/FrameMemoList.h"
#include "reserve/FrameReserve.h"
#include "app/MainForm.h"
#include "books/FormFirstUse.h"
#include "books/FrameDataKanri.h"
#include "extraction/FrameTyuSyutu.h"
#include "budget/FrameYosan.h"
#include "annual/FrameNenSyusi.h"
#include "chart/FrameChart.h"
#include "passbook/FrameKouzaSyukei.h"

namespace {

template <class T> void registerPage(int pageNo)
{
    if (!TMainForm::HasPageFrame(pageNo))
        TMainForm::RegisterPageFrame<T>(pageNo);
}

} // namespace

void RegisterStandardPages()
{
    registerPage<TFrameIri>(pgIri);
    registerPage<TFrameDeru>(pgDeru);
    registerPage<TFrameKouza>(pgKouza);
    registerPage<TFrameYosan>(pgYosan);
    registerPage<TFrameMemoList>(pgNikki);
    registerPage<TFrameTyuSyutu>(pgTyusyutu);
    registerPage<TFrameKouzaSyukei>(pgTutyo);
    registerPage<TFrameDataKanri>(pgKanri);
    registerPage<TFrameNenSyusi>(pgSyukei);
    registerPage<TFrameChart>(pgChart);
    registerPage<TFrameReserve>(pgReserve);
    if (!TMainForm::OfferDueReservations)
        TMainForm::OfferDueReservations = [](QWidget *owner) { ::OfferDueReservations(owner); };
    if (!TNenSyusiMeisai::JumpToDataNo)
        TNenSyusiMeisai::JumpToDataNo = [](int dataNo) { return MainForm && MainForm->JumpToDataNo(dataNo); };

    if (!TMainForm::RescueFrameFactory) {
        TMainForm::RescueFrameFactory = [](QWidget *parent) {
            auto *frame = new TFrameDataKanri(parent);
            frame->SetRescueMode(true);
            return frame;
        };
    }
    if (!TMainForm::CalculatorFactory) {
        TMainForm::CalculatorFactory = [](QWidget *owner) { return new TFormCalclater(owner); };
        TMainForm::UnbindCalculator = [](QWidget *calculator) {
            if (auto *calc = qobject_cast<TFormCalclater *>(calculator))
                calc->SetTargetField(nullptr);
        };
    }
    if (!TMainForm::NotepadFactory)
        TMainForm::NotepadFactory = [](QWidget *owner) { return new TFormMemoRandum(owner); };
    if (!TMainForm::ShowFirstUseNote)
        TMainForm::ShowFirstUseNote = [](QWidget *owner) { ::ShowFirstUseNote(owner); };
}

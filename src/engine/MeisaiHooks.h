#pragma once

#include <functional>
#include <memory>
#include <utility>

class DataSet;
class Field;
class TMeisaiClientDataSet;

// What a journal data set calls into the page attached to it.
struct TMeisaiHooks
{
    std::function<void(DataSet &)> OnApplyUpdate;      // save: after the checks, before numbering
    std::function<void(DataSet &)> OnAfterApplied;     // save: the log was applied without error
    std::function<void(DataSet &)> OnNeedCalcSum;      // a line was posted or deleted
    std::function<void(DataSet &)> OnAfterScrolled;    // another line became current
    std::function<void(Field &)> OnFieldChange;        // a line field changed
    std::function<void(DataSet &)> OnAfterNoTransaction; // a large log was written directly
    // save: inside the save's transaction, after the lines were written on
    // either path; an exception takes the whole save back.
    std::function<void(DataSet &)> OnWriteInTransaction;
    // Unchecks the attached selector's assist action; set by the page with the
    // selector (the data layer knows no selector frame).
    std::function<void()> OnUncheckAssist;
    // A code typed into a slip's CreditCode or PayKouza and accepted: the
    // attached selector takes it as a typed choice and writes it. Without
    // one the code is stored in the field.
    std::function<void(Field &field, int code)> OnChooseCode;
};

// A page's hold on the call-backs it attached to a journal data set. Detaching
// (or destroying the holder) empties the set, unless another page has attached
// its own since or the data set is gone; so a page that keeps its attachment
// as a member leaves nothing behind that could call into it.
class TMeisaiHookAttachment
{
public:
    TMeisaiHookAttachment() = default;
    TMeisaiHookAttachment(TMeisaiHookAttachment &&other) noexcept;
    TMeisaiHookAttachment &operator=(TMeisaiHookAttachment &&other) noexcept;
    TMeisaiHookAttachment(const TMeisaiHookAttachment &) = delete;
    TMeisaiHookAttachment &operator=(const TMeisaiHookAttachment &) = delete;
    ~TMeisaiHookAttachment() { Detach(); }

    void Detach();
    // The set attached through this holder is the one in place.
    bool IsAttached() const { return !m_owner.expired(); }

private:
    friend class TMeisaiClientDataSet;
    TMeisaiHookAttachment(TMeisaiClientDataSet *dataSet, std::weak_ptr<int> owner)
        : m_dataSet(dataSet), m_owner(std::move(owner))
    {
    }
    TMeisaiClientDataSet *m_dataSet = nullptr;
    std::weak_ptr<int> m_owner;
};

/*
 * Moves a page's hold on a journal data set's call-backs and lets it go; the data set's hooks are
 * emptied only while this holder's owner token is still alive.
 */
#include "engine/MeisaiHooks.h"

#include <utility>

#include "engine/MeisaiClientDataSet.h"

TMeisaiHookAttachment::TMeisaiHookAttachment(TMeisaiHookAttachment &&other) noexcept
    : m_dataSet(std::exchange(other.m_dataSet, nullptr)), m_owner(std::move(other.m_owner))
{
    // Leaves the moved-from holder empty, so its destructor clears nothing.
    other.m_owner.reset();
}

TMeisaiHookAttachment &TMeisaiHookAttachment::operator=(TMeisaiHookAttachment &&other) noexcept
{
    if (this != &other) {
        // Clears the set this holder attached before taking the other's.
        Detach();
        m_dataSet = std::exchange(other.m_dataSet, nullptr);
        m_owner = std::move(other.m_owner);
        other.m_owner.reset();
    }
    return *this;
}

void TMeisaiHookAttachment::Detach()
{
    // Fails once another page has attached since or the data set is gone, so their hooks stay
    // untouched.
    if (m_owner.lock()) {
        m_dataSet->m_hooks = TMeisaiHooks();
        m_dataSet->m_hookOwner.reset();
    }
    m_owner.reset();
    m_dataSet = nullptr;
}

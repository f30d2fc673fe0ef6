#pragma once

#include <QString>

// Progress of a long step of an import or an export, with a cancel the user
// may press.
class IImportProgress
{
public:
    virtual ~IImportProgress() = default;
    virtual void Start(const QString &caption, int maximum) = 0;
    // Shows step i; true once the user has asked to stop.
    virtual bool Step(int i) = 0;
    virtual void Finish() = 0;
};

// Finishes a progress however the step ends.
class ProgressFinish
{
public:
    explicit ProgressFinish(IImportProgress *progress) : m_progress(progress) {}
    ~ProgressFinish()
    {
        if (m_progress)
            m_progress->Finish();
    }
    ProgressFinish(const ProgressFinish &) = delete;
    ProgressFinish &operator=(const ProgressFinish &) = delete;

private:
    IImportProgress *m_progress;
};

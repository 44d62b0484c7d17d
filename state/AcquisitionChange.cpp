/*
 * Counts the acquisition changes in progress on the form: each guard that is let in raises
 * Changes.Entered, and its destructor lowers it. When the last one ends, it carries out an exit
 * that was kept meanwhile.
 */
#include "AcquisitionChange.h"

#include "Classes.h"
#include "MainState.h"

TAcquisitionChange::TAcquisitionChange(TMainFormState& form) : form_(form) {
    if (Refused(form)) return;
    TChangeRecord& changes = form.Changes;
    if (changes.Entered++ == 0) changes.Nesting = EventNesting();
    entered_ = true;
}

TAcquisitionChange::~TAcquisitionChange() {
    if (!entered_) return;
    TChangeRecord& changes = form_.Changes;
    // ExitKept is cleared before the exit runs, so a change that is entered and ended during that
    // exit finds no kept exit.
    if (--changes.Entered > 0 || !changes.ExitKept) return;
    changes.ExitKept = false;
    form_.CarryOutKeptExit();
}

bool TAcquisitionChange::InProgress(const TMainFormState& form) {
    return form.Changes.Entered > 0;
}

bool TAcquisitionChange::Refused(const TMainFormState& form) {
    // A change made at its own level, or shallower, goes ahead; only handlers run deeper by one of
    // its waits are refused.
    return InProgress(form) && EventNesting() > form.Changes.Nesting;
}

bool TAcquisitionChange::KeepExit(TMainFormState& form) {
    if (!Refused(form)) return false;
    form.Changes.ExitKept = true;
    return true;
}

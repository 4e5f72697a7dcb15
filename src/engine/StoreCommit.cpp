/*
 * Copies the store's values on opening and counts nesting in its commitDepth_; inner and outer
 * commits share one commitPending_, which decides whether the outermost writes.
 */
#include "engine/StoreCommit.h"

namespace engine {

StoreCommit::StoreCommit(KeyValueStore& store)
    : store_(store),
      before_(store.values_),
      pendingBefore_(store.commitPending_),
      outermost_(store.commitDepth_ == 0) {
    if (outermost_) {
        store_.commitPending_ = false;
    }
    ++store_.commitDepth_;
}

StoreCommit::~StoreCommit() {
    if (open_) {
        Rollback();
    }
}

bool StoreCommit::Commit() {
    if (!open_) {
        return false;
    }
    open_ = false;
    --store_.commitDepth_;
    // commitPending_ stays set here, so a flush asked for inside an inner commit still reaches the
    // outer one.
    if (!outermost_) {
        return true;
    }
    const bool pending = store_.commitPending_;
    store_.commitPending_ = false;
    if (!pending || store_.WriteFile()) {
        return true;
    }
    store_.values_ = std::move(before_);
    return false;
}

void StoreCommit::Rollback() {
    if (!open_) {
        return;
    }
    open_ = false;
    --store_.commitDepth_;
    store_.values_ = std::move(before_);
    // An inner rollback keeps a flush the outer commit had noted before it began.
    store_.commitPending_ = outermost_ ? false : pendingBefore_;
}

}  // namespace engine

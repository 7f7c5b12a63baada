#pragma once
// Test databases keyed with few key derivation rounds (their keys need no strength): set for the
// life of the object, and the rounds in force before it set again when it goes.
#include "qx/db/KeyDerivation.h"

class FewKdfRounds {
public:
    static constexpr int kRounds = 3;
    FewKdfRounds() : was_(qx::db::defaultKdfIterations()) { qx::db::setDefaultKdfIterations(kRounds); }
    ~FewKdfRounds() { qx::db::setDefaultKdfIterations(was_); }
    FewKdfRounds(const FewKdfRounds &) = delete;
    FewKdfRounds &operator=(const FewKdfRounds &) = delete;

private:
    const int was_;
};

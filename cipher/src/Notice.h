#pragma once
#include "qx/cipher/QxCipher.h"

namespace qx::cipher {

// Reports a failed step (the name of a message box the host may show) to the host's callback.
void notice(const char *step);
void setNotice(QxCipherNoticeFn fn, void *context);

}  // namespace qx::cipher

#pragma once
// Test seam: makes one step of the library fail, so tests can reach the answers of steps that
// do not fail on their own. Only the test build (QX_CIPHER_FAULT_INJECTION) has it; in the
// shipped library every step runs for real.

namespace qx::cipher::fault {

enum class Step {
    None,
    Engine,          // the engine cannot be opened
    GenSymKey,       // a session key cannot be made
    SymEnc,          // symmetric enciphering
    ExportKey,       // exporting the session key text
    HashData,        // DES pair: hashing the pass phrase
    DeriveKey,       // DES pair: deriving the DES key
    SetKeyParam,     // DES pair: setting the initialisation vector
};

#ifdef QX_CIPHER_FAULT_INJECTION
// Every run of `step` fails until another step (or Step::None) is set.
void inject(Step step);
bool fails(Step step);
#else
constexpr bool fails(Step) { return false; }
#endif

}  // namespace qx::cipher::fault

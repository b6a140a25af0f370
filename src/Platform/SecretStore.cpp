/*
 * Gives the abstract secret store its default virtual destructor.
 */
#include "Platform/SecretStore.h"

namespace Quillmarten {

// Lets a derived store be deleted through a SecretStore pointer.
SecretStore::~SecretStore() = default;

} // namespace Quillmarten

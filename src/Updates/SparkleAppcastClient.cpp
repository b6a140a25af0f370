/*
 * Defines the abstract appcast client's virtual destructor once, outside the header.
 */
#include "Updates/SparkleAppcastClient.h"

namespace Quillmarten {

// Virtual, so a client deleted through this base also runs its subclass's destructor.
SparkleAppcastClient::~SparkleAppcastClient() = default;

} // namespace Quillmarten

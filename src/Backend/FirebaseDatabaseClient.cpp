/*
 * Holds the abstract database client's out-of-line default destructor.
 */
#include "Backend/FirebaseDatabaseClient.h"

namespace Quillmarten {

FirebaseDatabaseClient::~FirebaseDatabaseClient() = default;

} // namespace Quillmarten

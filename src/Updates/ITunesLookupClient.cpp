/*
 * Defines the interface's defaulted virtual destructor out of line.
 */
#include "Updates/ITunesLookupClient.h"

namespace Quillmarten {

ITunesLookupClient::~ITunesLookupClient() = default;

} // namespace Quillmarten

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "base/Json.h"

// What the small HTTP service clients (push, statistics) share: how a form is
// coded, which transport failures earn another attempt, and how a reply's
// entries reach the caller's output dictionary. Pure; any thread.
namespace foundation {

// Every byte but ASCII letters, digits and "-._" as "%XX" (upper-case hex);
// "~" is escaped too, as form fields have it.
std::string formEncode(std::string_view text);
// A form value's text: a text as it is, null as nothing, anything else as
// compact JSON (bytes that are not UTF-8 inside it replaced, never thrown).
std::string formText(const base::json& value);
// "name=value" fields joined by "&" in the object's key order, both sides
// form-encoded; "" for anything but an object.
std::string formBody(const base::json& form);

// Appends "?name=value" for the first entry of `params` (an object) and
// "&name=value" for the next, in key order; values (formText) URL-encoded as
// NSStringURLCoder does when `encode` is set, names as they are.
void appendQuery(std::string& url, const base::json& params, bool encode);

// Percent escapes decoded where they are well formed ("%" with two hex
// digits); anything else stays as it is, "+" included. None when the bytes
// are not UTF-8.
std::optional<std::string> percentDecodeLenient(std::string_view text);

// Whether a transport failure is worth another attempt: a time-out, a refused
// connection or a lost one, in the URL-loading domain.
bool isRetriedTransportError(const base::Error& error);

// Copies the entries of `entries` (when an object) into `output`, replacing
// equal keys; an output that is not an object becomes an empty one first.
void mergeEntries(base::json& output, const base::json& entries);

}  // namespace foundation

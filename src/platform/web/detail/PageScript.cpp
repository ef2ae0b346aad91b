/*
 * Runs one script against a page in a Duktape heap made for that call and destroyed before it
 * returns, so no script state carries over to the next call. evaluate sets up the memory budget
 * and the heap, has installBinding publish `document`, `navigator` and `window`, then runs the
 * text and turns its value or error into a result. Calls from the script come back through small C
 * functions that find the WebDocument through a pointer in the heap's stash and the element
 * through a pointer kept in the script object. They hand text back as copies made in the heap.
 */
#include "platform/web/detail/PageScript.h"

#include <duktape.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Console.h"
#include "platform/web/WebDocument.h"

namespace platform::web::detail {

namespace {

constexpr const char* kBindingKey = "binding";
// Duktape treats a key that starts with the byte 0xFF as a hidden symbol, which script code cannot
// name, so a script can neither read nor replace the pointer. The literal is split because "e" is
// a hex digit and would otherwise be taken into the escape.
constexpr const char* kElementKey =
    "\xFF"
    "element";

// Borrowed pointers, held in evaluate's frame for as long as the heap lives. `document` may be
// null, and the functions below then answer with empty text, null or false, or do nothing; `facts`
// is always set.
struct Binding {
  WebDocument* document;
  const PageFacts* facts;
};

// The heap's allocations, each with its size in front, so that a script
// cannot take more than its share.
struct Budget {
  size_t used = 0;
  size_t limit = PageScript::kHeapBytes;
};
// Room for the size in front of each block. The script's pointer lies this far behind the start of
// the real allocation, so release and reallocate must step back by the same amount.
constexpr size_t kHeader = 16;

void* allocate(void* udata, duk_size_t size) {
  auto* budget = static_cast<Budget*>(udata);
  if (size == 0) return nullptr;
  // `used` never exceeds `limit`, so the subtraction cannot wrap, while `used + size` could for a
  // huge request. The header is not charged to the budget.
  if (size > budget->limit - budget->used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kHeader;
}

void release(void* udata, void* ptr) {
  if (ptr == nullptr) return;
  auto* block = static_cast<unsigned char*>(ptr) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<Budget*>(udata)->used -= size;
  std::free(block);
}

void* reallocate(void* udata, void* ptr, duk_size_t size) {
  if (ptr == nullptr) return allocate(udata, size);
  if (size == 0) {
    release(udata, ptr);
    return nullptr;
  }
  auto* budget = static_cast<Budget*>(udata);
  auto* block = static_cast<unsigned char*>(ptr) - kHeader;
  size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  // Only the growth is checked: going from 100 to 300 bytes needs 200 left in the budget, and
  // shrinking always passes. On failure the old block and `used` stay as they were, as the heap
  // still owns that block.
  if (size > old && size - old > budget->limit - budget->used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  budget->used = budget->used - old + size;
  return grown + kHeader;
}

// Only an error outside every protected call ends here; the binding makes
// none (its set-up allocates a few hundred bytes of the budget).
void fatal(void*, const char* message) {
  Console::write(std::string("page script: fatal error: ") + (message != nullptr ? message : ""));
  std::abort();
}

// Works only after installBinding has stored the pointer, as the result is dereferenced unchecked.
// The value stack is left as it was found.
Binding& binding(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kBindingKey);
  auto* found = static_cast<Binding*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return *found;
}

// A script can call an element method on any object, as in getAttribute.call({}). The key is then
// missing, the pointer reads as null and a TypeError is thrown, which leaves the calling function
// at once.
WebDocument::Element thisElement(duk_context* ctx) {
  duk_push_this(ctx);
  duk_get_prop_string(ctx, -1, kElementKey);
  const void* element = duk_get_pointer(ctx, -1);
  duk_pop_2(ctx);
  if (element == nullptr) (void)duk_type_error(ctx, "not an element");
  return element;
}

// Duktape reports errors by a long jump out of the binding's functions, so
// they hold no object with a destructor while they call it: texts are made in
// an inner block into a buffer that lives on, then pushed.
std::string& scratch() {
  thread_local std::string text;
  return text;
}

// An empty optional becomes null in the script, while empty text stays an empty string. `made` is
// destroyed before the push, which may jump away when memory runs out; the scratch string belongs
// to the thread, so nothing is lost then.
template <typename Make>
void pushMade(duk_context* ctx, Make make) {
  std::string& text = scratch();
  bool has = false;
  {
    std::optional<std::string> made = make();
    has = made.has_value();
    if (has) text = std::move(*made);
  }
  if (has) {
    duk_push_lstring(ctx, text.data(), text.size());
  } else {
    duk_push_null(ctx);
  }
}

// The argument as text (owned by the heap while the function runs).
std::string_view argument(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  // Converts the value in place on the stack, which keeps the view valid until the function
  // returns. A missing argument arrives as undefined and reads as the text "undefined".
  const char* text = duk_safe_to_lstring(ctx, index, &length);
  return {text, length};
}

// `object` must be an absolute index, since the two pushes would shift a relative one. No setter
// is defined, so assigning to the property from a script does not change it.
void getter(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function function) {
  duk_push_string(ctx, name);
  duk_push_c_function(ctx, function, 0);
  duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
}

void method(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function function, duk_idx_t arguments) {
  duk_push_c_function(ctx, function, arguments);
  duk_put_prop_string(ctx, object, name);
}

// An element object over the handle (null for none), with the shared
// element methods as its prototype.
void pushElement(duk_context* ctx, WebDocument::Element element) {
  if (element == nullptr) {
    duk_push_null(ctx);
    return;
  }
  // Each call makes a new object, so two lookups of the same element do not compare equal with ===
  // in the script.
  duk_push_object(ctx);
  duk_push_pointer(ctx, const_cast<void*>(element));
  duk_put_prop_string(ctx, -2, kElementKey);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "elementPrototype");
  duk_set_prototype(ctx, -3);
  duk_pop(ctx);
}

duk_ret_t getAttribute(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  const std::string_view name = argument(ctx, 0);
  WebDocument* document = binding(ctx).document;
  pushMade(ctx, [&] { return document != nullptr ? document->attribute(element, name) : std::nullopt; });
  return 1;
}

duk_ret_t hasAttribute(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  const std::string_view name = argument(ctx, 0);
  WebDocument* document = binding(ctx).document;
  bool has = false;
  { has = document != nullptr && document->attribute(element, name).has_value(); }
  duk_push_boolean(ctx, has);
  return 1;
}

duk_ret_t setAttribute(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  const std::string_view name = argument(ctx, 0);
  const std::string_view value = argument(ctx, 1);
  WebDocument* document = binding(ctx).document;
  // The temporary string is gone by the end of the statement, with no Duktape call in between that
  // could jump past its destructor.
  if (document != nullptr) document->setAttribute(element, name, std::string(value));
  return 0;
}

duk_ret_t removeAttribute(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  const std::string_view name = argument(ctx, 0);
  WebDocument* document = binding(ctx).document;
  if (document != nullptr) document->removeAttribute(element, name);
  return 0;
}

duk_ret_t elementTagName(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  WebDocument* document = binding(ctx).document;
  pushMade(ctx, [&] { return std::optional<std::string>(document != nullptr ? document->tagName(element) : ""); });
  return 1;
}

// A missing id reads as empty text here, whereas getAttribute("id") gives null.
duk_ret_t elementId(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  WebDocument* document = binding(ctx).document;
  pushMade(ctx, [&] {
    return std::optional<std::string>(document != nullptr ? document->attribute(element, "id").value_or("") : "");
  });
  return 1;
}

duk_ret_t elementText(duk_context* ctx) {
  WebDocument::Element element = thisElement(ctx);
  WebDocument* document = binding(ctx).document;
  pushMade(ctx, [&] { return std::optional<std::string>(document != nullptr ? document->textContent(element) : ""); });
  return 1;
}

duk_ret_t documentTitle(duk_context* ctx) {
  WebDocument* document = binding(ctx).document;
  pushMade(ctx, [&] { return std::optional<std::string>(document != nullptr ? document->title() : ""); });
  return 1;
}

duk_ret_t documentReadyState(duk_context* ctx) {
  const PageFacts* facts = binding(ctx).facts;
  duk_push_lstring(ctx, facts->readyState.data(), facts->readyState.size());
  return 1;
}

duk_ret_t documentBody(duk_context* ctx) {
  WebDocument* document = binding(ctx).document;
  pushElement(ctx, document != nullptr ? document->body() : nullptr);
  return 1;
}

duk_ret_t documentRoot(duk_context* ctx) {
  WebDocument* document = binding(ctx).document;
  pushElement(ctx, document != nullptr ? document->documentElement() : nullptr);
  return 1;
}

duk_ret_t getElementById(duk_context* ctx) {
  const std::string_view id = argument(ctx, 0);
  WebDocument* document = binding(ctx).document;
  pushElement(ctx, document != nullptr ? document->elementById(id) : nullptr);
  return 1;
}

duk_ret_t userAgent(duk_context* ctx) {
  const PageFacts* facts = binding(ctx).facts;
  duk_push_lstring(ctx, facts->userAgent.data(), facts->userAgent.size());
  return 1;
}

// Must run before the script, as pushElement takes the prototype from the stash and every function
// here needs the binding pointer. Each block pops what it pushed, so the stack ends empty.
void installBinding(duk_context* ctx, Binding* state) {
  duk_push_heap_stash(ctx);
  duk_push_pointer(ctx, state);
  duk_put_prop_string(ctx, -2, kBindingKey);
  duk_push_object(ctx);
  const duk_idx_t prototype = duk_get_top_index(ctx);
  method(ctx, prototype, "getAttribute", getAttribute, 1);
  method(ctx, prototype, "hasAttribute", hasAttribute, 1);
  method(ctx, prototype, "setAttribute", setAttribute, 2);
  method(ctx, prototype, "removeAttribute", removeAttribute, 1);
  getter(ctx, prototype, "tagName", elementTagName);
  getter(ctx, prototype, "id", elementId);
  getter(ctx, prototype, "textContent", elementText);
  duk_put_prop_string(ctx, -2, "elementPrototype");
  duk_pop(ctx);

  duk_push_global_object(ctx);
  const duk_idx_t global = duk_get_top_index(ctx);
  duk_push_object(ctx);
  const duk_idx_t document = duk_get_top_index(ctx);
  getter(ctx, document, "title", documentTitle);
  getter(ctx, document, "readyState", documentReadyState);
  getter(ctx, document, "body", documentBody);
  getter(ctx, document, "documentElement", documentRoot);
  method(ctx, document, "getElementById", getElementById, 1);
  duk_put_prop_string(ctx, global, "document");
  duk_push_object(ctx);
  getter(ctx, duk_get_top_index(ctx), "userAgent", userAgent);
  duk_put_prop_string(ctx, global, "navigator");
  // `window` is the global object itself, so window.document and document are the same.
  duk_push_global_object(ctx);
  duk_put_prop_string(ctx, global, "window");
  duk_pop(ctx);
}

}  // namespace

base::Result<std::optional<std::string>> PageScript::evaluate(const std::string& script, WebDocument* document,
                                                              const PageFacts& facts) {
  // Declared ahead of the heap and still alive when it is destroyed, because release updates
  // `used` for each block freed.
  Budget budget;
  duk_context* ctx = duk_create_heap(allocate, reallocate, release, &budget, fatal);
  if (ctx == nullptr) return base::Error{kErrorDomain, kErrorFailed, "no heap for the page script"};
  Binding state{document, &facts};
  installBinding(ctx, &state);
  base::Result<std::optional<std::string>> result = std::optional<std::string>{};
  duk_push_lstring(ctx, script.data(), script.size());
  // The protected call returns nonzero on a syntax error as well as a thrown one, and leaves
  // either the error or the script's last value on the stack.
  if (duk_peval(ctx) != 0) {
    result =
        base::Error{kErrorDomain, kErrorFailed, std::string("the page script failed: ") + duk_safe_to_string(ctx, -1)};
  } else if (!duk_is_null_or_undefined(ctx, -1)) {
    // Null and undefined keep the empty result set above; other values become text, so 0 gives "0"
    // and false gives "false". The text is copied because the heap that owns it is about to go.
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, -1, &length);
    result = std::optional<std::string>(std::string(text, length));
  }
  duk_destroy_heap(ctx);
  return result;
}

}  // namespace platform::web::detail

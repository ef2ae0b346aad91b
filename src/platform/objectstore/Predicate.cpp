/*
 * Turns a format text and its values into an immutable tree of comparisons joined by AND and OR,
 * which then serves three readers. Predicate::make drives the build: tokenize splits the text, and
 * Parser checks the tokens against the model's entity and puts each value into the comparison it
 * belongs to. Afterwards evaluate walks the tree against values in memory, appendSql writes it as
 * a condition with bound values, and requiredEqualities picks out the comparisons no match can do
 * without. Copies of a Predicate share one tree, which works because nothing changes a node once
 * it is built.
 */
#include "platform/objectstore/Predicate.h"

#include <cctype>

namespace platform::objectstore {

// And and Or nodes use only left and right, both set; a Compare node leaves those null and uses
// attribute, op and value. Code that walks the tree must look at kind before it follows a child.
struct Predicate::Node {
  enum class Kind { And, Or, Compare } kind = Kind::Compare;
  std::shared_ptr<const Node> left, right;
  std::string attribute;
  std::string op;  // "==", "!=", "<", "<=", ">", ">="
  Value value;
};

namespace {

using Node = Predicate::Node;

struct Token {
  enum class Kind { Name, Op, Placeholder, Open, Close, And, Or, End } kind;
  std::string text;
};

// Scans left to right and stops at the first character it cannot place. The lambda fail captures i
// by reference, so the message gives the position reached at the moment of failure.
base::Result<std::vector<Token>> tokenize(const std::string& format) {
  std::vector<Token> out;
  size_t i = 0;
  auto fail = [&](const std::string& why) {
    return base::Error{"Predicate", 1, "\"" + format + "\" at " + std::to_string(i) + ": " + why};
  };
  while (i < format.size()) {
    char c = format[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < format.size() && (std::isalnum(static_cast<unsigned char>(format[i])) || format[i] == '_')) ++i;
      std::string word = format.substr(start, i - start);
      std::string upper;
      for (char w : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(w)));
      // The whole word is compared, in any case: "and" and "And" are operators, while "android"
      // stays a name. An attribute called "or" therefore cannot be used in a format.
      if (upper == "AND")
        out.push_back({Token::Kind::And, word});
      else if (upper == "OR")
        out.push_back({Token::Kind::Or, word});
      else
        out.push_back({Token::Kind::Name, word});
    } else if (c == '%') {
      // The order of this table does not matter, as no entry is the beginning of another. The
      // letter is not used further: the parser converts by the attribute's kind, so "%d" and "%@"
      // act alike.
      static const char* kPlaceholders[] = {"%@", "%lld", "%llu", "%ld", "%lu", "%d", "%i", "%u", "%f"};
      bool matched = false;
      for (const char* p : kPlaceholders) {
        std::string text(p);
        if (format.compare(i, text.size(), text) == 0) {
          out.push_back({Token::Kind::Placeholder, text});
          i += text.size();
          matched = true;
          break;
        }
      }
      if (!matched) return fail("unknown placeholder");
    } else if (c == '(' || c == ')') {
      out.push_back({c == '(' ? Token::Kind::Open : Token::Kind::Close, std::string(1, c)});
      ++i;
    } else if (format.compare(i, 2, "&&") == 0) {
      out.push_back({Token::Kind::And, "&&"});
      i += 2;
    } else if (format.compare(i, 2, "||") == 0) {
      out.push_back({Token::Kind::Or, "||"});
      i += 2;
    } else if (c == '=' || c == '!' || c == '<' || c == '>') {
      std::string raw(1, c);
      if (i + 1 < format.size() && format[i + 1] == '=') raw += '=';
      if (raw == "!") return fail("\"!\" without \"=\"");
      // "=" is stored as "==", so later code knows one spelling of equality. The step below uses
      // the length of raw, which is 1 for "=" and not the 2 of the stored text.
      out.push_back({Token::Kind::Op, raw == "=" ? std::string("==") : raw});
      i += raw.size();
    } else {
      return fail(std::string("unexpected character '") + c + "'");
    }
  }
  // The End token lets the parser peek without a bounds check.
  out.push_back({Token::Kind::End, ""});
  return out;
}

// Recursive descent with one method per precedence level: expression takes OR, conjunction AND,
// term a comparison or a parenthesis. It holds references to the model, entity and format, so
// those must outlive it, as they do inside make.
class Parser {
 public:
  Parser(const Model& model, const std::string& entity, const std::string& format, std::vector<Token> tokens,
         std::vector<Value> arguments)
      : model_(model), entity_(entity), format_(format), tokens_(std::move(tokens)), arguments_(std::move(arguments)) {}

  base::Result<std::shared_ptr<const Node>> parse() {
    auto root = expression();
    if (!root.ok()) return root;
    if (peek().kind != Token::Kind::End) return error("text after the end");
    // Too few values already failed in term, so a difference here means values were left over.
    if (argument_ != arguments_.size()) {
      return error(std::to_string(arguments_.size()) + " values for " + std::to_string(argument_) + " placeholders");
    }
    return root;
  }

 private:
  const Token& peek() const { return tokens_[position_]; }
  // May step past End, but only in term, where an unexpected End returns an error at once and
  // nothing peeks again.
  const Token& next() { return tokens_[position_++]; }
  base::Error error(const std::string& why) const {
    return base::Error{"Predicate", 2, "\"" + format_ + "\" on " + entity_ + ": " + why};
  }

  base::Result<std::shared_ptr<const Node>> expression() {
    auto left = conjunction();
    if (!left.ok()) return left;
    std::shared_ptr<const Node> node = left.value();
    while (peek().kind == Token::Kind::Or) {
      next();
      auto right = conjunction();
      if (!right.ok()) return right;
      // The tree grows to the left: "a OR b OR c" becomes Or(Or(a, b), c). Since each operand
      // comes from conjunction, "a OR b AND c" becomes Or(a, And(b, c)).
      node = std::make_shared<Node>(Node{Node::Kind::Or, node, right.value(), {}, {}, {}});
    }
    return node;
  }

  base::Result<std::shared_ptr<const Node>> conjunction() {
    auto left = term();
    if (!left.ok()) return left;
    std::shared_ptr<const Node> node = left.value();
    while (peek().kind == Token::Kind::And) {
      next();
      auto right = term();
      if (!right.ok()) return right;
      node = std::make_shared<Node>(Node{Node::Kind::And, node, right.value(), {}, {}, {}});
    }
    return node;
  }

  base::Result<std::shared_ptr<const Node>> term() {
    if (peek().kind == Token::Kind::Open) {
      next();
      auto inner = expression();
      if (!inner.ok()) return inner;
      if (next().kind != Token::Kind::Close) return error("missing \")\"");
      return inner;
    }
    // A reference into tokens_, still valid when the node is built below because the vector does
    // not change during parsing.
    const Token& name = next();
    if (name.kind != Token::Kind::Name) return error("attribute name expected");
    const Attribute* attribute = model_.attribute(entity_, name.text);
    if (!attribute) return error("no attribute \"" + name.text + "\"");
    const Token& op = next();
    if (op.kind != Token::Kind::Op) return error("comparison expected after " + name.text);
    if (next().kind != Token::Kind::Placeholder) return error("placeholder expected after " + name.text + op.text);
    if (argument_ >= arguments_.size()) return error("too few values");
    // Values are used up in the order the placeholders stand in the text, parentheses or not.
    Value value = coerce(arguments_[argument_++], attribute->kind);
    return std::shared_ptr<const Node>(
        std::make_shared<Node>(Node{Node::Kind::Compare, nullptr, nullptr, name.text, op.text, std::move(value)}));
  }

  const Model& model_;
  const std::string& entity_;
  const std::string& format_;
  std::vector<Token> tokens_;
  std::vector<Value> arguments_;
  size_t position_ = 0;
  size_t argument_ = 0;
};

bool evaluateNode(const Node& node, const Values& values) {
  switch (node.kind) {
    case Node::Kind::And:
      return evaluateNode(*node.left, values) && evaluateNode(*node.right, values);
    case Node::Kind::Or:
      return evaluateNode(*node.left, values) || evaluateNode(*node.right, values);
    case Node::Kind::Compare:
      break;
  }
  auto it = values.find(node.attribute);
  // An attribute missing from the map counts as none, the same as one stored as none.
  Value stored = it == values.end() ? Value{} : it->second;
  if (isNone(node.value) || isNone(stored)) {
    if (node.op == "==") return isNone(node.value) && isNone(stored);
    if (node.op == "!=") return isNone(node.value) != isNone(stored);
    return false;
  }
  int c = compareValues(stored, node.value);
  if (node.op == "==") return c == 0;
  if (node.op == "!=") return c != 0;
  if (node.op == "<") return c < 0;
  if (node.op == "<=") return c <= 0;
  if (node.op == ">") return c > 0;
  return c >= 0;
}

// Writes left before right, so the order of bound matches the order of the "?" marks. With node
// values 1 and none, "a == %d AND b == %@" gives ("a" = ? AND "b" IS NULL) and binds only the 1.
void sqlNode(const Node& node, std::string& clause, std::vector<Value>& bound) {
  if (node.kind != Node::Kind::Compare) {
    // The parentheses keep the tree's grouping whatever condition the caller has already put into
    // clause.
    clause += "(";
    sqlNode(*node.left, clause, bound);
    clause += node.kind == Node::Kind::And ? " AND " : " OR ";
    sqlNode(*node.right, clause, bound);
    clause += ")";
    return;
  }
  std::string column = "\"" + node.attribute + "\"";
  // In SQL "= NULL" is never true, so none needs IS NULL or IS NOT NULL. An ordering against none
  // becomes the constant 0, which keeps a surrounding AND or OR well formed. None of these forms
  // has a "?", so nothing is bound.
  if (isNone(node.value)) {
    if (node.op == "==")
      clause += column + " IS NULL";
    else if (node.op == "!=")
      clause += column + " IS NOT NULL";
    else
      clause += "0";
    return;
  }
  clause += column + " " + (node.op == "==" ? std::string("=") : node.op) + " ?";
  bound.push_back(node.value);
}

}  // namespace

base::Result<Predicate> Predicate::make(const Model& model, const std::string& entity, const std::string& format,
                                        std::vector<Value> arguments) {
  // Checked first, as the parser looks up every attribute name in this entity.
  if (!model.entity(entity)) return base::Error{"Predicate", 3, "no entity \"" + entity + "\""};
  auto tokens = tokenize(format);
  if (!tokens.ok()) return tokens.error();
  Parser parser(model, entity, format, std::move(tokens).value(), std::move(arguments));
  auto root = parser.parse();
  if (!root.ok()) return root.error();
  return Predicate(format, root.value());
}

bool Predicate::evaluate(const Values& values) const { return evaluateNode(*root_, values); }

// Uses a stack, so the right side of an AND comes out before the left. An Or node is dropped with
// all below it, since a match may satisfy either side alone: "a == 1 AND (b == 2 OR c == 3)"
// yields only a.
std::vector<std::pair<std::string, Value>> Predicate::requiredEqualities() const {
  std::vector<std::pair<std::string, Value>> out;
  std::vector<const Node*> open{root_.get()};
  while (!open.empty()) {
    const Node* node = open.back();
    open.pop_back();
    if (node->kind == Node::Kind::And) {
      open.push_back(node->left.get());
      open.push_back(node->right.get());
    } else if (node->kind == Node::Kind::Compare && node->op == "==" && !isNone(node->value)) {
      out.emplace_back(node->attribute, node->value);
    }
  }
  return out;
}

void Predicate::appendSql(std::string& clause, std::vector<Value>& bound) const { sqlNode(*root_, clause, bound); }

}  // namespace platform::objectstore

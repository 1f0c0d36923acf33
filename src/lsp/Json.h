// The JSON of the language server's messages: a value tree, a reader that
// refuses malformed text and a compact writer. Strings are UTF-8; numbers are
// doubles (the protocol's integers fit them exactly).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelnor::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

class Value {
  public:
    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int n) : m_data(static_cast<double>(n)) {}
    Value(double d) : m_data(d) {}
    Value(const char* s) : m_data(std::string(s)) {}
    Value(std::string s) : m_data(std::move(s)) {}
    Value(std::string_view s) : m_data(std::string(s)) {}
    Value(Array a) : m_data(std::make_shared<Array>(std::move(a))) {}
    Value(Object o) : m_data(std::make_shared<Object>(std::move(o))) {}

    bool IsNull() const { return m_data.index() == 0; }
    bool IsBool() const { return m_data.index() == 1; }
    bool IsNumber() const { return m_data.index() == 2; }
    bool IsString() const { return m_data.index() == 3; }
    bool IsArray() const { return m_data.index() == 4; }
    bool IsObject() const { return m_data.index() == 5; }

    // The value as that type, or the fallback when it is of another type.
    bool Bool(bool fallback = false) const;
    double Number(double fallback = 0) const;
    int Int(int fallback = 0) const;
    const std::string& String() const;  // empty for a non-string
    const Array& Items() const;         // empty for a non-array
    const Object& Members() const;      // empty for a non-object

    // A member of an object; null when absent or when this is no object.
    const Value& operator[](std::string_view key) const;
    // A member of an object, made (and this made an object) when absent.
    Value& Set(std::string_view key, Value value);

  private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        m_data;
};

// The value of a whole JSON text; false with the byte offset of the fault in
// *pErrorOffset when the text is not one JSON value.
bool Parse(std::string_view text, Value* pValue, size_t* pErrorOffset = nullptr);

// The compact JSON text of a value (no blanks; non-ASCII written as is).
std::string Write(const Value& value);

}  // namespace pelnor::json

/*
 * Takes what the filter calls back during a read and turns it into the record in flight. The field
 * list comes first: each definition is appended to info.fields, and PrepareRecords then sizes one
 * view and one number slot per field. After that OnValue runs once per value and fills the views
 * in field order, with valueCount as the position. Texts lie end to end in one growing buffer,
 * numbers in fixed slots. Errors are stored in the state instead of thrown, for ThrowIfFailed to
 * raise later.
 */
#include "document_session.h"

#include <algorithm>
#include <cstring>

namespace de4reader {

namespace {

template <typename Routine>
De4Routine AsRoutine(Routine routine) {
  // The routines differ in signature but are registered through one pointer type, so each must be
  // called back with exactly the parameters it was defined with.
  return reinterpret_cast<De4Routine>(routine);
}

}  // namespace

// Undoes as much of the opening as was reached: each pointer is still null if its step never
// happened. The stream is closed and taken down before the block is freed, and the definition file
// is closed last. The scope is built first, so it covers all of these calls.
DocumentReader::State::~State() {
  HostFiles::Scope scope(host);
  if (stream != nullptr) {
    filter.streamClose();
    HostFile *back = nullptr;
    filter.localDown(stream, &back);
  }
  if (block != nullptr) filter.freeProc(block);
  if (definition != nullptr) host.CloseFile(definition);
}

// The two user words come back with every routine call; together they
// carry this reader's state.
void DocumentReader::State::RegisterRoutines() {
  filter.setSoRtn(DE4_ROUTINE_BREAK, AsRoutine(&State::OnBreak), block);
  filter.setSoRtn(DE4_ROUTINE_FIELD_VALUE, AsRoutine(&State::OnValue), block);
  filter.setSoRtn(DE4_ROUTINE_FIELDS_BEGIN, AsRoutine(&State::OnFieldsBegin), block);
  filter.setSoRtn(DE4_ROUTINE_FIELD_DEF, AsRoutine(&State::OnFieldDefinition), block);
  filter.setSoRtn(DE4_ROUTINE_FIELDS_END, AsRoutine(&State::OnFieldsEnd), block);
  filter.setSoRtn(DE4_ROUTINE_SECTION_BEGIN, AsRoutine(&State::OnSectionBegin), block);
  filter.setSoRtn(DE4_ROUTINE_SECTION_END, AsRoutine(&State::OnSectionEnd), block);
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
  // A pointer of 0x7F1234567890 goes out as 0x34567890 and 0x7F12; From joins the halves again.
  filter.setUser(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32), block);
}

void DocumentReader::State::PrepareRecords() {
  const std::size_t count = info.fields.size();
  types.resize(count);
  views.resize(count);
  numbers.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    types[i] = info.fields[i].type;
    const std::size_t size = types[i] == ValueType::Bytes4 ? 4 : 8;
    // The spans point into numbers, so they are set after its resize; another resize would leave
    // them dangling. OnValue then only copies bytes and sets the kind.
    views[i].bytes = std::span<const uint8_t>(numbers[i].bytes, size);
  }
  fieldCount = count;
  viewAt = views.data();
  typeAt = types.data();
  numberAt = numbers.data();
  shortTexts = decoder.byTable() || decoder.raw();
}

// Makes room for `more` bytes behind textUsed. Growth at least doubles: an empty buffer asked for
// 100 bytes gets 4196, and one of 4196 with 4190 used asked for 20 gets 8392.
void DocumentReader::State::Reserve(std::size_t more) {
  if (textCapacity - textUsed >= more) return;
  std::size_t capacity = std::max<std::size_t>(2 * textCapacity, textUsed + more + 4096);
  auto grown = std::make_unique<char[]>(capacity);
  if (textUsed > 0) std::memcpy(grown.get(), text.get(), textUsed);
  for (std::size_t i = 0; i < valueCount; ++i) {
    ValueView &view = views[i];
    if (view.kind != ValueKind::Text) continue;
    // The offset is taken against the old buffer, so that buffer must stay alive until every view
    // is rebased.
    const auto begin = static_cast<std::size_t>(view.text.data() - text.get());
    view.text = std::string_view(grown.get() + begin, view.text.size());
  }
  text = std::move(grown);
  textCapacity = capacity;
}

void DocumentReader::State::AppendText(std::string_view stored) {
  if (decoder.byTable() || decoder.raw()) {
    // Room for the worst case is reserved up front, because the decoder writes straight into the
    // buffer.
    Reserve(TextDecoder::kMaxBytesPerByte * stored.size() + 4);
    char *end = decoder.WriteByTable(stored, text.get() + textUsed);
    textUsed = static_cast<std::size_t>(end - text.get());
    return;
  }
  converted.clear();
  decoder.AppendUtf8(stored, converted);
  Reserve(converted.size() + 4);
  std::memcpy(text.get() + textUsed, converted.data(), converted.size());
  textUsed += converted.size();
}

int32_t DocumentReader::State::OtherText(std::size_t i, const char *stored) {
  ValueView &view = views[i];
  // Marked a text only once it is one: a move of the buffer while it is
  // written rebases the texts before it.
  view.kind = ValueKind::Null;
  const std::size_t begin = textUsed;
  // A changed count after the conversion shows that this text held bytes the decoder could not
  // convert; only the first such field and record are kept.
  const std::size_t unconvertible = decoder.unconvertibleBytes();
  try {
    char *end = nullptr;
    if (shortTexts) {
      Reserve(TextDecoder::kShortMixedRoom);
      end = decoder.WriteShortMixed(stored, text.get() + textUsed);
    }
    // A null end means the short way did not take the text. textUsed has not moved, so AppendText
    // starts over at the same place.
    if (end != nullptr)
      textUsed = static_cast<std::size_t>(end - text.get());
    else
      AppendText(std::string_view(stored, std::strlen(stored)));
    if (decoder.unconvertibleBytes() != unconvertible && firstUnconvertibleField.empty()) {
      firstUnconvertibleField = info.fields[i].name;
      firstUnconvertibleRecord = recordIndex;
    }
  } catch (...) {
    // The first exception is kept; later ones are dropped.
    if (!failure) failure = std::current_exception();
  }
  view.kind = ValueKind::Text;
  view.text = std::string_view(text.get() + begin, textUsed - begin);
  return 0;
}

int32_t DocumentReader::State::TooManyValues() {
  Fail("the filter sent more values in a record than it announced fields");
  return 0;
}

int32_t DE4_CALL DocumentReader::State::OnValue(const void *value, uint32_t w1, uint32_t w2) {
  State *s = From(w1, w2);
  const std::size_t i = s->valueCount;
  if (i >= s->fieldCount) [[unlikely]]
    return s->TooManyValues();
  ValueView &view = s->viewAt[i];
  // Counted before the value is looked at, so a null still takes its place and later values stay
  // matched to their fields.
  s->valueCount = i + 1;
  if (value == nullptr) {
    view.kind = ValueKind::Null;
    return 0;
  }
  switch (s->typeAt[i]) {
    case ValueType::Text: {
      const auto *stored = static_cast<const char *>(value);
      // Most texts are short and plain: no call, nothing to count.
      if (s->shortTexts && s->textCapacity - s->textUsed >= 16) {
        char *at = s->text.get() + s->textUsed;
        // On null, textUsed is unchanged and OtherText writes from the same position.
        if (char *end = s->decoder.WriteShortText(stored, at)) {
          const auto size = static_cast<std::size_t>(end - at);
          view.kind = ValueKind::Text;
          view.text = std::string_view(at, size);
          s->textUsed += size;
          return 0;
        }
      }
      return s->OtherText(i, stored);
    }
    case ValueType::Integer: {
      int32_t integer = 0;
      std::memcpy(&integer, value, sizeof integer);
      view.kind = ValueKind::Integer;
      view.integer = integer;
      return 0;
    }
    case ValueType::Bytes4:
      view.kind = ValueKind::Bytes;
      std::memcpy(s->numberAt[i].bytes, value, 4);
      return 0;
    case ValueType::Bytes8:
      view.kind = ValueKind::Bytes;
      std::memcpy(s->numberAt[i].bytes, value, 8);
      return 0;
    default:  // typed forms are made after the read, never announced
      view.kind = ValueKind::Null;
      return 0;
  }
}

int32_t DE4_CALL DocumentReader::State::OnFieldsBegin(uint32_t w1, uint32_t w2) {
  From(w1, w2)->info.fields.clear();
  return 0;
}

int32_t DE4_CALL DocumentReader::State::OnFieldDefinition(const FieldDefinition *definition,
                                                          uint32_t w1, uint32_t w2) {
  State *s = From(w1, w2);
  try {
    Field field;
    // The name may fill its whole array without a terminating zero, so the length is bounded by
    // the array's size.
    field.name = s->decoder.ToUtf8(
        std::string_view(definition->name, strnlen(definition->name, sizeof definition->name)));
    field.displayWidth = definition->displayWidth;
    field.precision = definition->precision;
    switch (definition->valueType) {
      case DE4_VALUE_TEXT: field.type = ValueType::Text; break;
      case DE4_VALUE_INT32: field.type = ValueType::Integer; break;
      case DE4_VALUE_BYTES4: field.type = ValueType::Bytes4; break;
      case DE4_VALUE_BYTES8: field.type = ValueType::Bytes8; break;
      default:
        // The field is still appended below, so later fields keep their positions; the stored
        // message fails the read afterwards.
        s->Fail("the filter announced the field '" + field.name + "' with value type " +
                std::to_string(definition->valueType));
    }
    s->info.fields.push_back(std::move(field));
  } catch (...) {
    if (!s->failure) s->failure = std::current_exception();
  }
  return 0;
}

int32_t DE4_CALL DocumentReader::State::OnFieldsEnd(uint32_t w1, uint32_t w2) {
  From(w1, w2)->info.fieldListComplete = true;
  return 0;
}

int32_t DE4_CALL DocumentReader::State::OnSectionBegin(int32_t, int32_t, int32_t, uint32_t,
                                                       uint32_t) {
  return 0;
}

int32_t DE4_CALL DocumentReader::State::OnSectionEnd(int32_t, int32_t, int32_t, int32_t, uint32_t,
                                                     uint32_t) {
  return 0;
}

}  // namespace de4reader

/*
 * de4_dump: the smallest complete host of the de4filter module, in C99.
 *
 *   de4_dump FILE.DBS
 *
 * prints the field definitions of a DataEase 4.x database and then every
 * record, one value a line.  It shows what every host has to do:
 *
 *   1. give the filter a file object (HostFile) for the definition file,
 *      whose Open routine can also open the data file next to it;
 *   2. register the output routines through which the filter reports
 *      what it finds (5, 9, 13, 15 and 17 here);
 *   3. call the entry points in their order: VwAllocProc, VwLocalUp,
 *      VwSetSoRtn, VwSetUser, VwStreamOpen, VwStreamSection,
 *      VwStreamRead, VwStreamClose, VwLocalDown, VwFreeProc.
 *
 * Exit codes: 0 done, 1 the file could not be opened or read, 2 usage.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "de4filter.h"

/* ------------------------------------------------------------------ */
/* 1. The host's file object over stdio                                */
/* ------------------------------------------------------------------ */

/* The filter sees only the leading HostFile; whatever the host needs
 * follows it.  A StdioFile is therefore also a HostFile. */
typedef struct StdioFile {
  HostFile routines; /* must stay first */
  FILE *stream;
  char path[4096];
} StdioFile;

static StdioFile *OpenStdioFile(const char *path);

static int32_t DE4_CALL FileClose(HostFile *file) {
  StdioFile *self = (StdioFile *)file;
  fclose(self->stream);
  free(self);
  return 0;
}

/* The filter asks for 2048 bytes at a time and takes fewer as the end of
 * the file; fread gives all of them unless the file ends or fails. */
static int32_t DE4_CALL FileRead(HostFile *file, void *buffer, uint32_t size,
                                 uint32_t *count) {
  StdioFile *self = (StdioFile *)file;
  size_t got = fread(buffer, 1, size, self->stream);
  *count = (uint32_t)got;
  return ferror(self->stream) ? 1 : 0;
}

/* origin is always 0: the offset counts from the start of the file.  An
 * offset past a 32-bit long turns negative here and is refused. */
static int32_t DE4_CALL FileSeek(HostFile *file, int32_t origin,
                                 uint32_t offset) {
  StdioFile *self = (StdioFile *)file;
  long target = (long)offset;
  if (origin != 0 || target < 0) return 1;
  return fseek(self->stream, target, SEEK_SET) == 0 ? 0 : 1;
}

static int32_t DE4_CALL FileTell(HostFile *file, uint32_t *position) {
  StdioFile *self = (StdioFile *)file;
  long at = ftell(self->stream);
  *position = at < 0 ? 0 : (uint32_t)at;
  return at < 0 ? 1 : 0;
}

/* The length of the directory part of path, its last separator included. */
static size_t DirectoryLength(const char *path) {
  size_t length = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
#if defined(_WIN32)
    if (path[i] == '\\' || path[i] == ':') length = i + 1;
#endif
    if (path[i] == '/') length = i + 1;
  }
  return length;
}

/* The filter opens the data file itself, first by the name it made from
 * the document name (specType 1), and when that fails next to the
 * definition file (specType 9).  mode is always 1: read only. */
static int32_t DE4_CALL FileOpen(HostFile **fileOut, int32_t specType,
                                 const void *spec, int32_t mode) {
  char path[4096];
  StdioFile *opened;
  (void)mode;
  if (specType == 1) {
    const char *name = (const char *)spec;
    if (strlen(name) >= sizeof path) return 1;
    strcpy(path, name);
  } else if (specType == 9) {
    const RelativeOpenSpec *relative = (const RelativeOpenSpec *)spec;
    /* The reference is the definition file's HostFile, one of ours. */
    const StdioFile *reference = (const StdioFile *)relative->referenceFile;
    const char *end = memchr(relative->baseName, 0, sizeof relative->baseName);
    size_t directory = DirectoryLength(reference->path);
    size_t base;
    if (end == NULL) return 1; /* not terminated */
    base = (size_t)(end - relative->baseName);
    if (directory + base >= sizeof path) return 1;
    memcpy(path, reference->path, directory);
    memcpy(path + directory, relative->baseName, base + 1);
  } else {
    return 1;
  }
  opened = OpenStdioFile(path);
  if (opened == NULL) return 1;
  *fileOut = &opened->routines;
  return 0;
}

static StdioFile *OpenStdioFile(const char *path) {
  StdioFile *file;
  if (strlen(path) >= sizeof file->path) return NULL;
  file = (StdioFile *)calloc(1, sizeof *file);
  if (file == NULL) return NULL;
  file->stream = fopen(path, "rb");
  if (file->stream == NULL) {
    free(file);
    return NULL;
  }
  strcpy(file->path, path);
  file->routines.Close = FileClose;
  file->routines.Read = FileRead;
  file->routines.Seek = FileSeek;
  file->routines.Tell = FileTell;
  file->routines.Open = FileOpen;
  /* Unused3 and Unused6 stay null: the filter never calls them. */
  return file;
}

/* ------------------------------------------------------------------ */
/* 2. The output routines                                              */
/* ------------------------------------------------------------------ */

/* What the routines remember between calls.  Every routine also receives
 * the two 32-bit user words given to VwSetUser; they are too narrow for a
 * pointer on a 64-bit host, so this host, which reads one document, keeps
 * its state in a static record instead. */
static struct {
  FieldDefinition *fields; /* copies: the filter reuses its own storage */
  uint32_t fieldCount;
  uint32_t nextField; /* the field whose value routine 9 gets next */
  uint32_t records;   /* records delivered */
} dump;

static const char *TypeName(uint32_t valueType) {
  switch (valueType) {
    case DE4_VALUE_INT32: return "int32";
    case DE4_VALUE_BYTES4: return "bytes4";
    case DE4_VALUE_BYTES8: return "bytes8";
    case DE4_VALUE_TEXT: return "text";
    default: return "unknown";
  }
}

/* Texts and field names come byte for byte as stored, in the database's
 * DOS code page, ended by a 0 byte; this host shows printable ASCII as it
 * is and every other byte as \xHH; " and \ get a backslash. */
static void PrintText(const char *text, size_t size) {
  size_t i;
  for (i = 0; i < size && text[i] != 0; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c == '"' || c == '\\')
      printf("\\%c", c);
    else if (c >= 0x20 && c < 0x7F)
      putchar(c);
    else
      printf("\\x%02x", c);
  }
}

/* Routine 13: the field definitions begin. */
static int32_t DE4_CALL FieldsBegin(uint32_t userWord1, uint32_t userWord2) {
  (void)userWord1;
  (void)userWord2;
  printf("fields\n");
  return 0;
}

/* Routine 15, once per field.  The record is valid during this call only. */
static int32_t DE4_CALL FieldDefinitionSeen(const FieldDefinition *definition,
                                            uint32_t userWord1,
                                            uint32_t userWord2) {
  FieldDefinition *grown;
  (void)userWord1;
  (void)userWord2;
  grown = (FieldDefinition *)realloc(dump.fields,
                                     (dump.fieldCount + 1) * sizeof *grown);
  if (grown == NULL) return 0;
  dump.fields = grown;
  dump.fields[dump.fieldCount++] = *definition;
  printf("  %u ", (unsigned)dump.fieldCount);
  PrintText(definition->name, sizeof definition->name);
  printf(": %s, width %u, precision %u\n", TypeName(definition->valueType),
         (unsigned)definition->displayWidth, (unsigned)definition->precision);
  return 0;
}

/* Routine 17: the last field definition has been given. */
static int32_t DE4_CALL FieldsEnd(uint32_t userWord1, uint32_t userWord2) {
  (void)userWord1;
  (void)userWord2;
  printf("%u fields\n", (unsigned)dump.fieldCount);
  return 0;
}

/* Routine 9, once per field of a record, in field order.  value is null
 * when the field has no value; otherwise its layout is the field's
 * valueType. */
static int32_t DE4_CALL FieldValue(const void *value, uint32_t userWord1,
                                   uint32_t userWord2) {
  const unsigned char *bytes = (const unsigned char *)value;
  const FieldDefinition *field;
  (void)userWord1;
  (void)userWord2;
  if (dump.nextField >= dump.fieldCount) return 0;
  field = &dump.fields[dump.nextField++];
  printf("  ");
  PrintText(field->name, sizeof field->name);
  printf(": ");
  if (value == NULL) {
    printf("NULL");
  } else if (field->valueType == DE4_VALUE_TEXT) {
    putchar('"');
    PrintText((const char *)value, (size_t)-1);
    putchar('"');
  } else if (field->valueType == DE4_VALUE_INT32) {
    int32_t number;
    memcpy(&number, value, sizeof number); /* not necessarily aligned */
    printf("%ld", (long)number);
  } else {
    /* 4 or 8 bytes exactly as stored, in file order. */
    int size = field->valueType == DE4_VALUE_BYTES8 ? 8 : 4;
    for (int i = 0; i < size; ++i) printf("%02x", bytes[i]);
  }
  putchar('\n');
  return 0;
}

/* Routine 5 ends every record read.  Returning nonzero stops VwStreamRead,
 * which otherwise goes on for ever at the end of the data. */
static int32_t DE4_CALL Break(int32_t breakCode, int32_t value,
                              uint32_t userWord1, uint32_t userWord2) {
  (void)userWord1;
  (void)userWord2;
  dump.nextField = 0;
  if (breakCode == DE4_BREAK_RECORD) {
    ++dump.records;
    printf("end of record %u (read from offset %ld)\n", (unsigned)dump.records,
           (long)value);
    return 0;
  }
  /* DE4_BREAK_END: no further record, at the end of the data or because
   * the next one could not be read. */
  printf("%u records\n", (unsigned)dump.records);
  return 1;
}

/* ------------------------------------------------------------------ */
/* 3. Driving the filter                                               */
/* ------------------------------------------------------------------ */

static const char *OpenError(int16_t result) {
  switch (result) {
    case DE4_OPEN_NOT_READABLE: return "not a DataEase 4.x definition file";
    case DE4_OPEN_BAD_DEFINITION: return "damaged definition file";
    case DE4_OPEN_NO_DATA_FILE: return "data file not found";
    default: return "cannot be opened";
  }
}

int main(int argc, char **argv) {
  StdioFile *definition;
  InstanceBlock *block;
  BufferedStream *stream = NULL;
  HostFile *handedBack = NULL;
  FilterInfo info;
  int16_t opened;
  int status = 0;

  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.DBS\n", argv[0]);
    return 2;
  }
  definition = OpenStdioFile(argv[1]);
  if (definition == NULL) {
    perror(argv[1]);
    return 1;
  }
  block = VwAllocProc();
  if (block == NULL) {
    fprintf(stderr, "%s: the filter has no memory\n", argv[1]);
    FileClose(&definition->routines);
    return 1;
  }

  /* The filter wraps the host's file; VwLocalUp also clears every output
   * routine, so routines are registered after it. */
  VwLocalUp(&definition->routines, &stream, block);
  if (stream == NULL) {
    fprintf(stderr, "%s: the filter has no memory\n", argv[1]);
    VwFreeProc(block);
    FileClose(&definition->routines);
    return 1;
  }
  VwSetSoRtn(DE4_ROUTINE_BREAK, (De4Routine)Break, block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, (De4Routine)FieldValue, block);
  VwSetSoRtn(DE4_ROUTINE_FIELDS_BEGIN, (De4Routine)FieldsBegin, block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, (De4Routine)FieldDefinitionSeen, block);
  VwSetSoRtn(DE4_ROUTINE_FIELDS_END, (De4Routine)FieldsEnd, block);
  VwSetUser(0, 0, block); /* this host needs no user words */

  /* The name tells the filter where the data file is: FILE.dbm or
   * FILE.DBM beside FILE.DBS. */
  opened = VwStreamOpen(stream, 0, argv[1], &info, block);
  if (opened != DE4_OPEN_OK) {
    fprintf(stderr, "%s: %s\n", argv[1], OpenError(opened));
    status = 1;
  } else {
    printf("format: %s\n", info.formatName);
    VwStreamSection(stream, block); /* routines 13, 15 per field, 17 */
    VwStreamRead(stream, block);    /* routine 9 per field, 5 per record */
    VwStreamClose();
  }

  /* The definition file is the host's: the filter hands it back. */
  VwLocalDown(stream, &handedBack);
  VwFreeProc(block);
  FileClose(handedBack);
  free(dump.fields);
  return status;
}

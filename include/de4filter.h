/*
 * de4filter.h: the interface between a document-viewing host and the
 * DataEase 4.x stream filter.
 *
 * A host includes only this header.  Everything here is plain C with
 * explicit-width members; records that cross the boundary keep the byte
 * layout of the 32-bit module (pointer members are 32 bits there, native
 * width on a 64-bit build; every other member keeps its width).
 *
 * Calling order for one document:
 *   VwGetRtns / VwGetInfo (optional, need no instance block)
 *   VwAllocProc                      -> InstanceBlock
 *   VwLocalUp(hostFile, &stream, b)  -> BufferedStream around the host file
 *   VwSetSoRtn(id, routine, b) ...   register output routines
 *   VwSetUser(word1, word2, b)
 *   VwStreamOpen(stream, 0, name, &info, b)     0, or -3, -2, -5
 *   VwStreamSection(stream, b)       routines 18, 13, 15 per field, 17, 99
 *   VwStreamRead(stream, b)          routine 9 per field, 5 per record
 *   VwStreamClose, VwLocalDown(stream, &hostFile), VwFreeProc(b)
 */
#ifndef DE4FILTER_H
#define DE4FILTER_H

#include <stddef.h>
#include <stdint.h>

/* The one calling convention of every entry point and every routine type
 * below.  It defaults to the platform's C convention. */
#ifndef DE4_CALL
#if defined(_WIN32) && !defined(_WIN64)
#define DE4_CALL __cdecl
#else
#define DE4_CALL
#endif
#endif

/* What marks an entry point.  A Windows host imports them from
 * de4filter.dll through its import library, and &VwStreamOpen taken in code
 * is the module's own routine (GCC gives a local stub's address in a static
 * initializer); the module exports them by its module-definition file.  A
 * host that finds the entry points itself with GetProcAddress may define
 * DE4_API as empty. */
#ifndef DE4_API
#if defined(_WIN32) && defined(DE4_BUILDING_FILTER)
#define DE4_API
#elif defined(_WIN32)
#define DE4_API __declspec(dllimport)
#else
#define DE4_API __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Opaque filter objects                                               */
/* ------------------------------------------------------------------ */

/* All state of one open document.  Obtained from VwAllocProc, released
 * by VwFreeProc; passed as the last argument of every document call. */
typedef struct InstanceBlock InstanceBlock;

/* The filter's buffered reader around the host's file object. */
typedef struct BufferedStream BufferedStream;

/* ------------------------------------------------------------------ */
/* The host's file object                                              */
/* ------------------------------------------------------------------ */

typedef struct HostFile HostFile;

/* Every routine reports success as 0. */
typedef int32_t(DE4_CALL *HostFileClose)(HostFile *file);
/* size is always 2048; on success *count receives the bytes read (0 at
 * the end of the file).  A nonzero result counts as 0 bytes read. */
typedef int32_t(DE4_CALL *HostFileRead)(HostFile *file, void *buffer,
                                        uint32_t size, uint32_t *count);
/* origin is always 0: offset counts from the start of the file. */
typedef int32_t(DE4_CALL *HostFileSeek)(HostFile *file, int32_t origin,
                                        uint32_t offset);
/* Writes the current position; the result is not examined. */
typedef int32_t(DE4_CALL *HostFileTell)(HostFile *file, uint32_t *position);
/* Opens a file and writes its HostFile through fileOut.  specType 1: spec
 * is a NUL-terminated file name; specType 9: spec is a RelativeOpenSpec.
 * mode is always 1. */
typedef int32_t(DE4_CALL *HostFileOpen)(HostFile **fileOut, int32_t specType,
                                        const void *spec, int32_t mode);
/* Positions 3 and 6 are never called by the filter. */
typedef void(DE4_CALL *HostFileUnused)(void);

/* The filter reads only these seven leading members; a host may append
 * whatever it needs after them. */
struct HostFile {
  HostFileClose Close;
  HostFileRead Read;
  HostFileUnused Unused3;
  HostFileSeek Seek;
  HostFileTell Tell;
  HostFileUnused Unused6;
  HostFileOpen Open;
};

/* Open a file next to referenceFile (specType 9).  260 bytes on the 32-bit
 * module. */
typedef struct RelativeOpenSpec {
  HostFile *referenceFile;
  char baseName[256]; /* NUL-terminated, without any directory part */
} RelativeOpenSpec;

/* ------------------------------------------------------------------ */
/* Records the filter fills                                            */
/* ------------------------------------------------------------------ */

/* Filled by VwStreamOpen; the filter writes the first 21 bytes. */
typedef struct FilterInfo {
  uint32_t typeCode;   /* 122 */
  uint32_t infoWord;   /* 0x10100 */
  char formatName[13]; /* "DataEase 4.x" */
} FilterInfo;

/* Layout of the value that routine 9 hands over for a field. */
enum {
  DE4_VALUE_INT32 = 0,  /* a signed 32-bit integer */
  DE4_VALUE_BYTES4 = 2, /* four bytes exactly as stored */
  DE4_VALUE_BYTES8 = 4, /* eight bytes exactly as stored */
  DE4_VALUE_TEXT = 11   /* a NUL-terminated text */
};

/* Handed to routine 15, once per field; 68 bytes, little-endian. */
typedef struct FieldDefinition {
  uint32_t size;         /* 68 */
  uint32_t displayWidth; /* characters in which the field is shown */
  char name[40];         /* at most 39 characters, zero-filled */
  uint32_t valueType;    /* DE4_VALUE_* */
  uint32_t numberStyle;  /* 4 for numbers with decimal places, else 0 */
  uint32_t numberClass;  /* 8 for numbers, else 0 */
  /* Texts: their length (dates and times: 8).  Numbers with decimal
   * places: the number of decimal places. */
  uint32_t precision;
  uint32_t category; /* 1 or 2 */
} FieldDefinition;

/* The reading position, copied by VwGetData and VwSetData. */
typedef struct PositionData {
  int32_t recordOffset;      /* data-file offset of the next record */
  uint32_t recordsDelivered; /* records delivered so far */
} PositionData;

/* The one entry of the filter's format table. */
typedef struct FormatTableEntry {
  uint16_t formatId;   /* 1205 */
  uint8_t typeCode;    /* 122 */
  char formatName[41]; /* "DataEase 4.x", zero-filled */
} FormatTableEntry;

/* ------------------------------------------------------------------ */
/* Output routines                                                     */
/* ------------------------------------------------------------------ */

/* Every output routine receives userWord1 and userWord2 (VwSetUser) as
 * its last two arguments.  Register them with VwSetSoRtn, cast to
 * De4Routine, under these ids: */
enum {
  DE4_ROUTINE_BREAK = 5,          /* De4BreakRoutine */
  DE4_ROUTINE_FIELD_VALUE = 9,    /* De4FieldValueRoutine */
  DE4_ROUTINE_FIELDS_BEGIN = 13,  /* De4PlainRoutine */
  DE4_ROUTINE_FIELD_DEF = 15,     /* De4FieldDefinitionRoutine */
  DE4_ROUTINE_FIELDS_END = 17,    /* De4PlainRoutine */
  DE4_ROUTINE_SECTION_BEGIN = 18, /* De4SectionBeginRoutine */
  DE4_ROUTINE_SECTION_END = 99    /* De4SectionEndRoutine */
};

/* Break codes of routine 5. */
enum {
  DE4_BREAK_END = 2,   /* no further record could be delivered; value 0 */
  DE4_BREAK_RECORD = 5 /* a record was delivered; value: its position */
};

/* The generic type of a table position. */
typedef void(DE4_CALL *De4Routine)(void);

/* Routine 5.  The filter keeps the low 16 bits of the result; nonzero
 * stops VwStreamRead. */
typedef int32_t(DE4_CALL *De4BreakRoutine)(int32_t breakCode, int32_t value,
                                           uint32_t userWord1,
                                           uint32_t userWord2);
/* Routine 9: value is null when the field has no value. */
typedef int32_t(DE4_CALL *De4FieldValueRoutine)(const void *value,
                                                uint32_t userWord1,
                                                uint32_t userWord2);
/* Routines 13 and 17. */
typedef int32_t(DE4_CALL *De4PlainRoutine)(uint32_t userWord1,
                                           uint32_t userWord2);
/* Routine 15. */
typedef int32_t(DE4_CALL *De4FieldDefinitionRoutine)(
    const FieldDefinition *definition, uint32_t userWord1, uint32_t userWord2);
/* Routine 18: called with 2, 0, 0. */
typedef int32_t(DE4_CALL *De4SectionBeginRoutine)(int32_t a, int32_t b,
                                                  int32_t c, uint32_t userWord1,
                                                  uint32_t userWord2);
/* Routine 99: called with 84, 0x20DF64, 0, 0. */
typedef int32_t(DE4_CALL *De4SectionEndRoutine)(int32_t a, int32_t b, int32_t c,
                                                int32_t d, uint32_t userWord1,
                                                uint32_t userWord2);

/* ------------------------------------------------------------------ */
/* Entry points                                                        */
/* ------------------------------------------------------------------ */

/* Instance block and routine registration. */
DE4_API InstanceBlock *DE4_CALL VwAllocProc(void);
DE4_API void DE4_CALL VwFreeProc(InstanceBlock *block);
/* Wraps hostFile; *streamOut is null when no memory is available.  Resets
 * every output routine position, so register routines afterwards. */
DE4_API void DE4_CALL VwLocalUp(HostFile *hostFile, BufferedStream **streamOut,
                                InstanceBlock *block);
DE4_API HostFile *DE4_CALL VwLocalDown(BufferedStream *stream,
                                       HostFile **hostFileOut);
/* Returns the routine that was to be stored (the shared no-op for null). */
DE4_API De4Routine DE4_CALL VwSetSoRtn(int16_t id, De4Routine routine,
                                       InstanceBlock *block);
DE4_API void DE4_CALL VwSetUser(uint32_t word1, uint32_t word2,
                                InstanceBlock *block);

/* Discovery and information. */
/* Fills positions 0-17, 18 from version 19, 19-21 from version 22. */
DE4_API De4Routine *DE4_CALL VwGetRtns(De4Routine *table, uint16_t version);
/* Items 1 to 13 write their value to out and return 1; others return 0. */
DE4_API int16_t DE4_CALL VwGetInfo(void *out, uint16_t item);
DE4_API void DE4_CALL VwGetData(PositionData *data, InstanceBlock *block);
DE4_API void DE4_CALL VwSetData(const PositionData *data, InstanceBlock *block);

/* Entry points that do nothing.  VwStreamSeek and VwStreamTell are one
 * routine that returns 0; the other four are the shared no-op routine that
 * also fills unregistered output positions.  All of them ignore whatever
 * arguments a caller passes. */
DE4_API int16_t DE4_CALL VwStreamSeek(void);
DE4_API int16_t DE4_CALL VwStreamTell(void);
DE4_API void DE4_CALL VwDoSpecial(void);
DE4_API void DE4_CALL VwStreamClose(void);
DE4_API void DE4_CALL VwGetSectionData(void);
DE4_API void DE4_CALL VwSetSectionData(void);

/* The document. */
/* Results of VwStreamOpen. */
enum {
  DE4_OPEN_OK = 0,
  DE4_OPEN_NOT_READABLE = -3, /* no header at all */
  DE4_OPEN_BAD_DEFINITION = -2,
  DE4_OPEN_NO_DATA_FILE = -5
};
DE4_API int16_t DE4_CALL VwStreamOpen(BufferedStream *stream, uint32_t reserved,
                                      const char *name, FilterInfo *info,
                                      InstanceBlock *block);
DE4_API int16_t DE4_CALL VwStreamSection(BufferedStream *stream,
                                         InstanceBlock *block);
DE4_API int16_t DE4_CALL VwStreamRead(BufferedStream *stream,
                                      InstanceBlock *block);
DE4_API int16_t DE4_CALL VwStreamReadRecord(BufferedStream *stream,
                                            int32_t position,
                                            InstanceBlock *block);

/* Positions of VwGetRtns' table. */
enum { DE4_ENTRY_TABLE_MAX = 22 };

#ifdef __cplusplus
}
#endif

#endif /* DE4FILTER_H */

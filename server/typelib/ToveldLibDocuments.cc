// The interfaces of ToveldLib for documents and the document parser.
#include "platform/ado/AdoRecordset.h"
#include "platform/com/ToveldGuids.h"
#include "server/typelib/ToveldLibParts.h"

namespace Toveld::toveld_lib {

// Describes the members common to documents: ids 1 to 4, with Language as the only property.
// IDocumentFace() and IDocument2Face() repeat these entries instead of pointing to this face, so a
// change to a shared member has to be made in all three functions to keep them alike.
const TypeLibInterface& IDocumentBaseFace() {
  // The three Add methods differ only in the type of the value. VT_I4 is a signed four-byte
  // integer, so the largest integer attribute is 2147483647, despite the "dw" prefix of the
  // parameter. VT_DATE is a floating-point count of days from 30 December 1899, not a count of
  // seconds: 2.25 is 1 January 1900, 06:00.
  static const TypeLibInterface face{
      u"IDocumentBase",
      &IID_IDocumentBase,
      nullptr,
      u"The base class used to represent a document",
      true,
      {
          Describe(u"Language", 1, INVOKE_PROPERTYGET, {Retval(u"pLanguage", VT_I4)}, u"The language of this document"),
          Describe(u"Language", 1, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"Sets the language of this document"),
          Describe(u"AddStringAttribute", 2, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"bstrAttributeValue", VT_BSTR)},
                   u"Adds a string attribute (meta-data)"),
          Describe(u"AddIntegerAttribute", 3, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"dwAttributeValue", VT_I4)},
                   u"Adds an integer attribute (meta-data)"),
          Describe(u"AddTimeAttribute", 4, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"dateAttributeValue", VT_DATE)},
                   u"Adds a time attribute (meta-data)"),
      }};
  return face;
}

// The third field is null, so the description does not link this interface to IDocumentBase
// although ids 1 to 4 match it entry for entry. Only Text, id 5, is new. This is also the
// interface that the parse methods of IDocParser return.
const TypeLibInterface& IDocumentFace() {
  static const TypeLibInterface face{
      u"IDocument",
      &IID_IDocument,
      nullptr,
      u"The text of a document",
      true,
      {
          Describe(u"Language", 1, INVOKE_PROPERTYGET, {Retval(u"pLanguage", VT_I4)}, u"The language of this document"),
          Describe(u"Language", 1, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"Sets the language of this document"),
          Describe(u"AddStringAttribute", 2, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"bstrAttributeValue", VT_BSTR)},
                   u"Adds a string attribute (meta-data)"),
          Describe(u"AddIntegerAttribute", 3, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"dwAttributeValue", VT_I4)},
                   u"Adds an integer attribute (meta-data)"),
          Describe(u"AddTimeAttribute", 4, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"dateAttributeValue", VT_DATE)},
                   u"Adds a time attribute (meta-data)"),
          Describe(u"Text", 5, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_BSTR)}, u"The document text"),
          Describe(u"Text", 5, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"Sets the document text"),
      }};
  return face;
}

// Shares ids 1 to 4 with IDocument but not what follows: id 5 is Text there and DataLength here.
// Code that holds an id from one interface must not use it on the other. There is no Text member;
// the content is given word by word through AddWordOpaque and AddWord.
const TypeLibInterface& IDocument2Face() {
  // opaque_data is an array of bytes: VT_ARRAY | VT_UI1 is 0x2000 | 0x11 = 0x2011. It is optional
  // and therefore stands last, since Automation does not allow a required parameter after an
  // optional one. AddWord, id 7, takes the word alone. DataLength is a single value for the
  // document object, not an argument of each call.
  static const TypeLibInterface face{
      u"IDocument2",
      &IID_IDocument2,
      nullptr,
      u"Used when you need to store additional data with each word.  For example, extra positional information",
      true,
      {
          Describe(u"Language", 1, INVOKE_PROPERTYGET, {Retval(u"pLanguage", VT_I4)}, u"The language of this document"),
          Describe(u"Language", 1, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"Sets the language of this document"),
          Describe(u"AddStringAttribute", 2, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"bstrAttributeValue", VT_BSTR)},
                   u"Adds a string attribute (meta-data)"),
          Describe(u"AddIntegerAttribute", 3, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"dwAttributeValue", VT_I4)},
                   u"Adds an integer attribute (meta-data)"),
          Describe(u"AddTimeAttribute", 4, INVOKE_FUNC,
                   {In(u"bstrAttributeName", VT_BSTR), In(u"dateAttributeValue", VT_DATE)},
                   u"Adds a time attribute (meta-data)"),
          Describe(u"DataLength", 5, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_I4)},
                   u"The length of the extra data to store with each word"),
          Describe(u"DataLength", 5, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"Sets the length of the extra data to store with each word"),
          Describe(u"AddWordOpaque", 6, INVOKE_FUNC,
                   {In(u"bstrWord", VT_BSTR), InOptional(u"opaque_data", VT_ARRAY | VT_UI1)},
                   u"Adds a word and the opaque data for the word"),
          Describe(u"AddWord", 7, INVOKE_FUNC, {In(u"bstrWord", VT_BSTR)},
                   u"Adds a word and the opaque data for the word"),
      }};
  return face;
}

// Describes a parser whose three parse methods each return a new-style result in the same way: the
// last parameter is the return value, an object declared as IDocument, not as IDocumentBase or
// IDocument2.
const TypeLibInterface& IDocParserFace() {
  // ParseFileFromMime and ParseFile take the same arguments except for the MIME type, which stands
  // second; in ParseFile the file name moves up to that place. The encoding is VT_I2 and the
  // language VT_I4, the types of DefaultCharacterEncoding and DefaultLanguage in ICrawler.
  // ParseRemoteFile is marked deprecated but keeps id 3, so existing clients still find it and ids
  // 4 and 5 stay where they are.
  static const TypeLibInterface face{
      u"IDocParser",
      &IID_IDocParser,
      nullptr,
      u"IDocParser Interface",
      true,
      {
          Describe(u"ParseFileFromMime", 1, INVOKE_FUNC,
                   {In(u"DefaultCharacterEncoding", VT_I2), In(u"bstrMimeType", VT_BSTR), In(u"fileName", VT_BSTR),
                    In(u"lang", VT_I4), RetvalObject(u"document", IID_IDocument)},
                   u"Parse the specified file and use the parser associated with the given mime type."),
          Describe(u"ParseFile", 2, INVOKE_FUNC,
                   {In(u"DefaultCharacterEncoding", VT_I2), In(u"fileName", VT_BSTR), In(u"lang", VT_I4),
                    RetvalObject(u"document", IID_IDocument)},
                   u"Pasre the speified file and use the file extension to determine the correct parser"),
          Describe(u"ParseRemoteFile", 3, INVOKE_FUNC,
                   {In(u"DefaultCharacterEncoding", VT_I2), InObject(u"remoteFile", IID_IDispatch), In(u"lang", VT_I4),
                    RetvalObject(u"document", IID_IDocument)},
                   u"Deprecated"),
          Describe(u"ReInitializeDocParsers", 4, INVOKE_FUNC, {},
                   u"Reads the parsers.xml file and reinitialzes the document parsers"),
          Describe(u"UnloadDLL", 5, INVOKE_FUNC, {In(u"bstrDLLName", VT_BSTR)}, u"Unloads a specific DLL from memory"),
      }};
  return face;
}

}  // namespace Toveld::toveld_lib

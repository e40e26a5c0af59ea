// Opening the document of a conversion through the file layer.
#pragma once

#include <memory>

class PDFDoc;

// Tries the password as given, then its Windows-1252 and PDFDocEncoding
// forms where they differ, then none. Null when none opens it, after one line on standard
// output that names the file and the reason.
std::unique_ptr<PDFDoc> OpenDocument(const char* pdfPath, const char* password);

<?xml version="1.0" encoding="ISO-8859-1"?>
// Titles report: every title of the collection in title order.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
// A report shown a page at a time gets the whole report's figures for its heading.
<xsl:param name="groups" select="count(/thereport/titles)"/>
// Pages after the first of a report written as one web page leave the heading out.
<xsl:param name="continued" select="0"/>

<xsl:template match="/thereport">
<html>
<head><title>Titles</title>
<style type="text/css">
p.head { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; font-size: 16pt; font-weight: bold; margin-top: 0px; margin-bottom: 0px; }
p.count { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; margin-top: 0px; margin-bottom: 8px; }
p.group { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; font-weight: bold; margin-top: 6px; margin-bottom: 1px; }
p.item { background-color: %SUBITEMBACKCOLOR%; color: %SUBITEMFORECOLOR%; margin-top: 0px; margin-bottom: 1px; margin-left: 16px; }
</style>
</head>
<body bgcolor="%BODYBACKCOLOR%">
<xsl:if test="$continued = 0">
<p class="head">&#160;Titles</p>
<p class="count">&#160;<xsl:value-of select="format-number($groups, '#,##0')"/> titles</p>
</xsl:if>
<xsl:for-each select="titles">
<p class="item">&#160;<xsl:value-of select="."/></p>
</xsl:for-each>
</body>
</html>
</xsl:template>

</xsl:stylesheet>

<?xml version="1.0" encoding="ISO-8859-1"?>
// Titles report: every title of the collection in title order.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>

<xsl:template match="/thereport">
<html>
<head><title>Titles</title></head>
<body bgcolor="%BODYBACKCOLOR%">
<table width="100%" cellspacing="0" cellpadding="6" bgcolor="%CATEGORYBACKCOLOR%">
<tr><td><font color="%CATEGORYFORECOLOR%" size="+2"><b>Titles</b></font></td>
<td align="right"><font color="%CATEGORYFORECOLOR%"><xsl:value-of select="count(titles)"/> titles</font></td></tr>
</table>
<br/>
<table width="100%" cellspacing="1" cellpadding="4">
<xsl:for-each select="titles">
<tr><td bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%"><xsl:value-of select="."/></font></td></tr>
</xsl:for-each>
</table>
</body>
</html>
</xsl:template>

</xsl:stylesheet>
